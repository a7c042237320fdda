/*
 * Reports start-up progress to the host: the scene's readiness, and the avatar load as 0 or -1.
 */
#include "states/SimpleStates.h"

#include "host/HostCalls.h"
#include "wardrobe/ECAvatarManager.h"
#include "wardrobe/ECUser.h"

namespace SdkApp {

void SceneLoadingState::OnSceneLoaded() {
    SdkInvokes::CallHost<SdkInvokes::SceneLoadingState_OnSceneLoaded>();
}

void LoadAvatarState::OnShow() {
    const auto report = [](bool succeeded) {
        SdkInvokes::CallHost<SdkInvokes::LoadAvatarState_OnAvatarLoaded>(succeeded ? 0 : -1);
    };
    // Without a last avatar there is nothing to load, and that counts as success.
    if (ECUser::lastLoginData().lastAvatarId.empty())
        return report(true);

    using AAsyncRequest::AsyncResultBox;
    const auto resultBox = std::make_shared<AsyncResultBox>(AsyncResultBox::ErrorActionType::CustomCallback);
    // The error check stands first so that it runs even when nothing was shown.
    ECAvatarManager::LoadAndShowMainAvatar(
        resultBox, false, [resultBox, report](bool shown) { report(resultBox->CheckAndProcessError() && shown); });
}

} // namespace SdkApp
