#pragma once

#include "net/operations/NetOperation.h"
#include "net/schema/ECDef.h"

/// Deletes one of a role's avatars on the server. The answer names the avatar that the role keeps as its main one,
/// empty when it has none left.
class NetRequireDeleteAvatar final : public NetOperation<com::corvantad::qn::ResponseDeleteAvatar> {
public:
    NetRequireDeleteAvatar();

    std::string roleId;
    std::string avatarId;
    /// Passed on to the server, which calls it when the avatar is gone.
    std::string deleteAvatarSeverCallBackUrl;
    std::string extParam;

    bool selfBuildMessage() const override { return true; }
    float timeout() const override { return 600; }

private:
    Ref<AIO::Stream> BuildMessage() override;
};
