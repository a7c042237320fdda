/*
 * Keeps the login and the role's avatar, and hands the login's tokens and session to the network
 * client.
 */
#include "wardrobe/ECUser.h"

#include "document/AvatarData.h"
#include "host/HostCalls.h"
#include "net/NetClient.h"

namespace {

constexpr std::uint32_t kAvatarTokenType = 0;
constexpr std::uint32_t kMallTokenType = 1;
constexpr const char* kTokenKey = "authorization";

} // namespace

std::string ECRoleAvatar::id() const {
    return _Data ? _Data->avatarId() : std::string();
}

void ECRole::RebuildRoleAvatar(Ref<AvatarData> data, Ref<AvatarContent> content) {
    if (!data)
        return Log::Error("param [data] is null.");
    // Builds a new object instead of changing the old one, so a holder of the earlier pointer
    // still sees the avatar it took.
    _CurRoleAvatar = std::make_shared<ECRoleAvatar>(std::move(data), std::move(content));
}

// The role's id and VIP level stay as they are.
void ECRole::Reset() {
    _CurRoleAvatar = nullptr;
    _Closet.Clear();
}

void ECUser::setLastLoginData(LoginData data) {
    ECUser& user = instance();
    // Refers to the stored login, because data has been moved from.
    const LoginData& login = user._LastLoginData = std::move(data);
    user.setId(login.accountId);
    user.curRole().setVipLevel(login.vipLevel);
    user.curRole().setId(login.roleId);

    NetClient* client = NetClient::instance();
    if (!client)
        return;
    client->AddTokenType(kAvatarTokenType, kTokenKey, login.avatarToken);
    client->AddTokenType(kMallTokenType, kTokenKey, login.mallToken);
    client->SetToken(login.deviceId, login.mallId, SdkInvokes::CallHost<SdkInvokes::User_OnTokenExpired>);
    // Role id "12" and session id "ab" give "0:12ab:1", with nothing between the two.
    client->setSession(fmt::format("0:{}{}:1", login.roleId, login.sessionId));
}
