#include "states/SimpleStates.h"

#include "host/HostCalls.h"

namespace SdkApp {

void SceneLoadingState::OnSceneLoaded() {
    SdkInvokes::CallHost<SdkInvokes::SceneLoadingState_OnSceneLoaded>();
}

void LoadAvatarState::OnShow() {
    // Nobody is logged in, so there is no avatar to load.
    SdkInvokes::CallHost<SdkInvokes::LoadAvatarState_OnAvatarLoaded>(0);
}

} // namespace SdkApp
