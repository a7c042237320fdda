#include "host/commands/AvatarCommands.h"

#include "avatar/AvatarEx.h"
#include "core/JsonValueUtil.h"
#include "document/AvatarDataCache.h"
#include "engine/scene/Node.h"
#include "wardrobe/ECAvatarManager.h"
#include "wardrobe/ECUser.h"
#include "wardrobe/SpuManager.h"

namespace SdkInvokes {

using namespace JsonValueUtil;

namespace {

/// The bits of "flags".
enum Property { kPosition = 1, kRotation = 2, kScale = 4, kVisible = 8 };

ResultBoxPtr MakeResultBox() {
    using AAsyncRequest::AsyncResultBox;
    return std::make_shared<AsyncResultBox>(AsyncResultBox::ErrorActionType::CustomCallback);
}

/// The node of the avatar that `body` names, or none.
Handle<Node> FindAvatarNode(const Json& body) {
    const Handle<AvatarEx> avatar = ECAvatarManager::GetAvatar(GetString(body, "id"));
    return avatar ? avatar->node() : nullptr;
}

} // namespace

void User_SetLoginData::HandleInvoke(const Json& body) {
    ECUser::setLastLoginData({
        .accountId = GetString(body, "accountId"),
        .vipLevel = GetInt(body, "vipLevel"),
        .roleId = GetString(body, "roleId"),
        .sessionId = {},
        .lastAvatarId = GetString(body, "lastAvatarId"),
        .avatarToken = GetString(body, "avatarToken"),
        .deviceId = GetString(body, "deviceId"),
        .mallToken = GetString(body, "mallToken"),
        .mallId = GetString(body, "mallId"),
    });
    Reply();
}

void LoadCommand::Finish(bool succeeded) {
    m_succeeded = succeeded;
    Reply();
}

void AvatarManager_LoadAndBuildMainAvatar::HandleInvoke(const Json& /*body*/) {
    if (ECUser::lastLoginData().lastAvatarId.empty())
        return Finish(true);
    ECAvatarManager::LoadAndShowMainAvatar(MakeResultBox(), false,
                                           [command = self(this)](bool shown) { command->Finish(shown); });
}

void AvatarManager_LoadOtherAvatar::HandleInvoke(const Json& body) {
    const AvatarContent::AppData access(GetString(body, "roleId"), GetString(body, "avatarToken"));
    const std::string avatarId = GetString(body, "avatarId");
    const std::optional<std::vector<int>> staleFields = GetIntList(body, "syncFields");
    try {
        if (staleFields)
            AvatarDataCache::RemoveCachedFiles(access.roleId, avatarId, *staleFields);
    } catch (const engine::ArgumentError&) {
        Log::Exception("AvatarManager_LoadOtherAvatar.HandleInvoke");
        return Finish(false);
    }
    ECAvatarManager::LoadAndShowAvatar(
        MakeResultBox(), access, avatarId, GetBool(body, "isMainAvatar"), staleFields.has_value(),
        [command = self(this)](const Handle<AvatarEx>& avatar) { command->Finish(bool(avatar)); });
}

void AvatarManager_UnloadOtherAvatar::HandleInvoke(const Json& body) {
    ECAvatarManager::RemoveAvatar(GetString(body, "avatarId"));
    Reply();
}

void Avatar_SetProperties::HandleInvoke(const Json& body) {
    const Handle<Node> node = FindAvatarNode(body);
    if (!node)
        return;
    const int flags = GetInt(body, "flags");
    if (flags & kPosition)
        node->setLocalPosition(GetVector3(body, "position"));
    if (flags & kRotation)
        node->setLocalEulerAngles(GetVector3(body, "rotation"));
    if (flags & kScale)
        node->setLocalScale(GetVector3(body, "scale"));
    if (flags & kVisible)
        node->SetActive(GetBool(body, "visible"));
}

void Avatar_GetProperties::HandleInvoke(const Json& body) {
    if (const Handle<Node> node = FindAvatarNode(body)) {
        const int flags = GetInt(body, "flags");
        if (flags & kPosition)
            _RespBody["position"] = ToObject(node->localPosition());
        if (flags & kRotation)
            _RespBody["rotation"] = ToObject(node->localEulerAngles());
        if (flags & kScale)
            _RespBody["scale"] = ToObject(node->localScale());
        if (flags & kVisible)
            _RespBody["visible"] = node->activeSelf();
        _RespBody["flags"] = flags;
    }
    Reply();
}

void SpuInfo_LoadSku::HandleInvoke(const Json& body) {
    AShop::SpuInfo::AsyncLoadSKU(GetString(body, "spuId"), GetString(body, "skuId"),
                                 static_cast<CommodityCategory>(GetInt(body, "category")),
                                 [command = self(this)](const auto& sku) { command->Finish(sku != nullptr); });
}

} // namespace SdkInvokes
