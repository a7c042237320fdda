/*
 * Turns host commands into calls on WindowManager, which knows each state by its name. A command
 * that answers later passes a callback carrying self(this), so the reply can go out after
 * HandleInvoke has returned; the others reply in place or not at all.
 * CreateAvatarState_ServerCreateAvatar opens no window: its callback fills the reply's body first
 * and replies last.
 */
#include "host/commands/StateCommands.h"

#include "core/AppConfig.h"
#include "core/JsonValueUtil.h"
#include "core/Types.h"
#include "states/CosmetState.h"
#include "states/CreateAvatarState.h"
#include "states/IAppFramework.h"
#include "states/SimpleStates.h"
#include "ui/WindowManager.h"

#include <nlohmann/json.hpp>

namespace SdkInvokes {

void SceneLoadingState_Enter::HandleInvoke(const Json& /*body*/) {
    if (const auto framework = IAppFramework::running(); framework && framework->isInitialized())
        SdkApp::SceneLoadingState::OnSceneLoaded();
    else
        WindowManager::instance().OpenWindow(SdkApp::SceneLoadingState::kName, false, {}, true);
}

void SceneLoadingState_Exit::HandleInvoke(const Json& /*body*/) {
    // With no such window open this does nothing, so a repeated Exit has no effect.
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

void CreateAvatarState_Enter::HandleInvoke(const Json& /*body*/) {
    WindowManager::instance().OpenWindow(SdkApp::CreateAvatarState::kName, true, {}, true);
    Reply();
}

void CreateAvatarState_ServerCreateAvatar::HandleInvoke(const Json& /*body*/) {
    // Starts afresh, so that nothing from an earlier run of this command stays in the body.
    _ReturnBody = Json::object();
    const AppConfig::CreateAvatarSettings& settings = AppConfig::createAvatarSettings();
    SdkApp::CreateAvatarState::ServerCreateAvatar(
        [command = self(this)](com::corvantad::qn::ErrorCode code, const std::string& avatarId) {
            // The code goes out as its number, and avatarId is passed on whatever that number is,
            // so the host has to look at errorCode first.
            command->_ReturnBody["errorCode"] = static_cast<std::int32_t>(code);
            command->_ReturnBody["avatarId"] = avatarId;
            command->Reply();
        },
        settings.callbackUrl, settings.extParam);
}

void StateManager_EnterState::HandleInvoke(const Json& body) {
    const std::string name = JsonValueUtil::GetString(body, "stateName");
    // A body that leaves out isMainState opens the state as the main one.
    const bool isMain = JsonValueUtil::GetBool(body, "isMainState", true);
    const auto reply = [command = self(this)](const WindowPtr&) { command->Reply(); };
    // The callback answers for a window that opens; this branch answers for a name that is turned
    // down, which would otherwise leave the host waiting.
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
