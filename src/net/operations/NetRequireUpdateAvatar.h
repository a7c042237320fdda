#pragma once

#include "net/operations/NetOperation.h"
#include "net/schema/ECDef.h"

#include <memory>
#include <vector>

class AvatarClothesSuitInstance;
class AvatarDataDirtyMember;
struct AvatarClothesSuitSlotTrait;
namespace ADE {
class AvatarClothesSuitInstanceDataEntity;
}
namespace AModules {
class AvatarDataBridge;
}

/// Uploads the main avatar's changed fields and, when a suit is given, its changed slots. Once the server has accepted
/// them, a worker writes them to the field cache of the role and avatar that were sent, the changed-field set empties,
/// and each sent slot loses its mark unless it has changed again meanwhile.
class NetRequireUpdateAvatar final : public NetOperation<com::corvantad::qn::ResponseUpdateAvatar> {
public:
    NetRequireUpdateAvatar();
    ~NetRequireUpdateAvatar() override;

    std::string roleId;
    std::string avatarId;
    /// Lets a user save an avatar that is not theirs. A credential: never logged.
    std::string otherAvatarToken;

    /// The worn suit, held with its stored form until the request ends. Set it only when the suit has changed.
    void setClothesSuitInstance(const Ref<AvatarClothesSuitInstance>& suit);

    bool selfBuildMessage() const override { return true; }

private:
    struct SentSlot {
        const AvatarClothesSuitSlotTrait* trait;
        std::uint64_t changeStamp;
    };

    Ref<AIO::Stream> BuildMessage() override;
    void OnResponsed(ErrorCode errorCode, AIO::Stream& response) override;
    void OnDestroy() override;

    void ProcessSuit();
    void CacheWhatWasSent();

    Ref<AvatarClothesSuitInstance> _ClothesSuitInstance;
    Ref<ADE::AvatarClothesSuitInstanceDataEntity> _ClothesSuitEntity;
    std::vector<SentSlot> _DirtySuitSlots;
    std::uint64_t _SentSkinMaskStamp = 0;
    /// The changed fields as they were sent: the set itself may be emptied while the request runs.
    std::unique_ptr<AvatarDataDirtyMember> _SentFields;
    Ref<AModules::AvatarDataBridge> _AvatarDataBridge;
};
