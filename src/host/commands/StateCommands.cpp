#include "host/commands/StateCommands.h"

#include "core/JsonValueUtil.h"
#include "core/Types.h"
#include "states/CosmetState.h"
#include "states/IAppFramework.h"
#include "states/SimpleStates.h"
#include "ui/WindowManager.h"

namespace SdkInvokes {

void SceneLoadingState_Enter::HandleInvoke(const Json& /*body*/) {
    if (const auto framework = IAppFramework::running(); framework && framework->isInitialized())
        SdkApp::SceneLoadingState::OnSceneLoaded();
    else
        WindowManager::instance().OpenWindow(SdkApp::SceneLoadingState::kName, false, {}, true);
}

void SceneLoadingState_Exit::HandleInvoke(const Json& /*body*/) {
    if (const WindowPtr state = WindowManager::instance().FindOpenWindow(SdkApp::SceneLoadingState::kName))
        state->Close();
}

void LoadMainAvatarState_Enter::HandleInvoke(const Json& /*body*/) {
    const auto reply = [command = self(this)](const WindowPtr&) { command->Reply(); };
    WindowManager::instance().OpenWindow(SdkApp::LoadAvatarState::kName, true, reply, true);
}

void LoadAvatarState_Exit::HandleInvoke(const Json& /*body*/) {
    if (const WindowPtr state = WindowManager::instance().FindOpenWindow(SdkApp::LoadAvatarState::kName))
        state->Close();
}

void StateManager_EnterState::HandleInvoke(const Json& body) {
    const std::string name = JsonValueUtil::GetString(body, "stateName");
    const bool isMain = JsonValueUtil::GetBool(body, "isMainState", true);
    const auto reply = [command = self(this)](const WindowPtr&) { command->Reply(); };
    if (!WindowManager::instance().OpenWindow(name, true, reply, isMain)) {
        Log::Error("StateManager_EnterState wrong stateName:{}", name);
        Reply();
    }
}

void StateManager_ExitState::HandleInvoke(const Json& body) {
    if (const WindowPtr state = WindowManager::instance().FindOpenWindow(JsonValueUtil::GetString(body, "stateName")))
        state->Close([command = self(this)] { command->Reply(); });
    else
        Reply();
}

void CosmetState_Enter::HandleInvoke(const Json& /*body*/) {
    WindowManager::instance().OpenWindow(SdkApp::CosmetState::kName, true, {}, true);
}

} // namespace SdkInvokes
