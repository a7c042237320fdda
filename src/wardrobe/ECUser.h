#pragma once

#include "core/Types.h"
#include "wardrobe/ECCloset.h"

#include <string>

class AvatarContent;
class AvatarData;

/// The avatar that is being worked on. It holds its document and its content, which keeps that from being collected.
class ECRoleAvatar {
public:
    ECRoleAvatar(Ref<AvatarData> data, Ref<AvatarContent> avatarContent)
        : _Data(std::move(data)), _AvatarContent(std::move(avatarContent)) {}

    /// The document's avatar id; empty without a document.
    std::string id() const;
    /// A reload may have destroyed it.
    const Ref<AvatarContent>& avatarContent() const { return _AvatarContent; }

private:
    Ref<AvatarData> _Data;
    Ref<AvatarContent> _AvatarContent;
};

/// The role that the user is logged in with.
class ECRole {
public:
    /// Empty until the first login.
    const std::string& id() const { return _Id; }
    void setId(std::string id) { _Id = std::move(id); }
    std::int32_t vipLevel() const { return _VIP; }
    void setVipLevel(std::int32_t level) { _VIP = level; }
    ECCloset& closet() { return _Closet; }

    /// Null until the main avatar has loaded or been created.
    const std::shared_ptr<ECRoleAvatar>& curAvatar() const { return _CurRoleAvatar; }
    /// Without `data` it only logs, and the current role avatar stays. `content` may be none.
    void RebuildRoleAvatar(Ref<AvatarData> data, Ref<AvatarContent> content);
    /// Drops the role avatar and clears the closet.
    void Reset();

private:
    std::string _Id;
    std::shared_ptr<ECRoleAvatar> _CurRoleAvatar;
    ECCloset _Closet;
    std::int32_t _VIP = 0;
};

/// Who is logged in. The login survives a shutdown. Main thread only.
class ECUser {
public:
    struct LoginData {
        std::string accountId;
        std::int32_t vipLevel = 0;
        std::string roleId;
        std::string sessionId;
        /// The main avatar; empty while the user has none.
        std::string lastAvatarId;
        std::string avatarToken;
        std::string deviceId;
        std::string mallToken;
        /// The shop's merchant number.
        std::string mallId;
    };

    static ECUser& instance() { return Global<ECUser>(); }

    static LoginData lastLoginData() { return instance()._LastLoginData; }
    /// Also hands the tokens and the session to the network client, if that exists already.
    static void setLastLoginData(LoginData data);

    const std::string& id() const { return _UserId; }
    void setId(std::string id) { _UserId = std::move(id); }
    ECRole& curRole() { return _CurRole; }

    void Reset() { _CurRole.Reset(); }

private:
    ECRole _CurRole;
    LoginData _LastLoginData;
    std::string _UserId = "Vis";
};
