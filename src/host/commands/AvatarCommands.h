#pragma once

#include "host/SdkInvokeBase.h"

#include <nlohmann/json.hpp>

// The commands of the user, the avatars and the shop, which need no state; docs/host-protocol.md has their bodies.
namespace SdkInvokes {

class User_SetLoginData final : public SdkInvokeBase {
public:
    User_SetLoginData() : SdkInvokeBase("User", "SetLoginData", true) {}
    void HandleInvoke(const Json& body) override;
};

/// Replies with one key, whose value is 0 or -1, when its load has ended. It raises no error box.
class LoadCommand : public SdkInvokeBase {
public:
    Json BuildInvokeBody() const override { return {{m_resultKey, m_succeeded ? 0 : -1}}; }

protected:
    LoadCommand(std::string_view typeName, std::string_view methodName, const char* resultKey)
        : SdkInvokeBase(typeName, methodName, true), m_resultKey(resultKey) {}

    void Finish(bool succeeded);

private:
    const char* m_resultKey;
    bool m_succeeded = false;
};

/// Succeeds at once when the login names no avatar.
class AvatarManager_LoadAndBuildMainAvatar final : public LoadCommand {
public:
    AvatarManager_LoadAndBuildMainAvatar() : LoadCommand("AvatarManager", "LoadAndBuildMainAvatar", "resultCode") {}
    void HandleInvoke(const Json& body) override;
};

class AvatarManager_LoadOtherAvatar final : public LoadCommand {
public:
    AvatarManager_LoadOtherAvatar() : LoadCommand("AvatarManager", "LoadOtherAvatar", "resultCode") {}
    void HandleInvoke(const Json& body) override;
};

/// Without an id it removes the main avatar.
class AvatarManager_UnloadOtherAvatar final : public SdkInvokeBase {
public:
    AvatarManager_UnloadOtherAvatar() : SdkInvokeBase("AvatarManager", "UnloadOtherAvatar", true) {}
    void HandleInvoke(const Json& body) override;
};

class Avatar_SetProperties final : public SdkInvokeBase {
public:
    Avatar_SetProperties() : SdkInvokeBase("Avatar", "SetProperties", false) {}
    void HandleInvoke(const Json& body) override;
};

class Avatar_GetProperties final : public SdkInvokeBase {
public:
    Avatar_GetProperties() : SdkInvokeBase("Avatar", "GetProperties", false) {}
    Json BuildInvokeBody() const override { return _RespBody; }
    void HandleInvoke(const Json& body) override;

private:
    Json _RespBody = Json::object();
};

class SpuInfo_LoadSku final : public LoadCommand {
public:
    SpuInfo_LoadSku() : LoadCommand("SpuInfo", "LoadSku", "result") {}
    void HandleInvoke(const Json& body) override;
};

} // namespace SdkInvokes
