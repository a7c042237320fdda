#pragma once

#include "host/SdkInvokeBase.h"

#include <nlohmann/json.hpp>

#include <string>

// The commands that open and close the application's states; docs/host-protocol.md has their bodies.
namespace SdkInvokes {

/// Once start-up has finished it opens nothing, and has the scene reported as loaded at once.
class SceneLoadingState_Enter final : public SdkInvokeBase {
public:
    SceneLoadingState_Enter() : SdkInvokeBase("SceneLoadingState", "Enter", false) {}
    void HandleInvoke(const Json& body) override;
};

class SceneLoadingState_Exit final : public SdkInvokeBase {
public:
    SceneLoadingState_Exit() : SdkInvokeBase("SceneLoadingState", "Exit", false) {}
    void HandleInvoke(const Json& body) override;
};

/// Replies when the state is shown. The state itself reports the load.
class LoadMainAvatarState_Enter final : public SdkInvokeBase {
public:
    LoadMainAvatarState_Enter() : SdkInvokeBase("LoadAvatarState", "Enter", true) {}
    void HandleInvoke(const Json& body) override;
};

class LoadAvatarState_Exit final : public SdkInvokeBase {
public:
    LoadAvatarState_Exit() : SdkInvokeBase("LoadAvatarState", "Exit", false) {}
    void HandleInvoke(const Json& body) override;
};

/// Replies as soon as the state is open; the state reports the creation itself.
class CreateAvatarState_Enter final : public SdkInvokeBase {
public:
    CreateAvatarState_Enter() : SdkInvokeBase("CreateAvatarState", "Enter", true) {}
    void HandleInvoke(const Json& body) override;
};

/// Uploads the created avatar with the host's settings for new avatars, and replies when that ends.
class CreateAvatarState_ServerCreateAvatar final : public SdkInvokeBase {
public:
    CreateAvatarState_ServerCreateAvatar() : SdkInvokeBase("CreateAvatarState", "ServerCreateAvatar", false) {}
    void HandleInvoke(const Json& body) override;
    Json BuildInvokeBody() const override { return _ReturnBody; }

private:
    /// Filled by the upload's callback just before the reply.
    Json _ReturnBody = Json::object();
};

/// Replies when the state is shown, or at once for an unknown name.
class StateManager_EnterState final : public SdkInvokeBase {
public:
    StateManager_EnterState() : SdkInvokeBase("StateManager", "EnterState", true) {}
    void HandleInvoke(const Json& body) override;
};

/// Replies when the state is closed, or at once when it is not open.
class StateManager_ExitState final : public SdkInvokeBase {
public:
    StateManager_ExitState() : SdkInvokeBase("StateManager", "ExitState", true) {}
    void HandleInvoke(const Json& body) override;
};

class CosmetState_Enter final : public SdkInvokeBase {
public:
    CosmetState_Enter() : SdkInvokeBase("CosmetState", "Enter", false) {}
    void HandleInvoke(const Json& body) override;
};

} // namespace SdkInvokes
