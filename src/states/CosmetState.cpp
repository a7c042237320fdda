#include "states/CosmetState.h"

#include "avatar/AvatarEx.h"
#include "states/IAppFramework.h"
#include "states/camera/IAvatarCameraController.h"
#include "ui/TipCriticalErrorWindow.h"
#include "wardrobe/ECAvatarManager.h"

namespace SdkApp {

void CosmetState::OnShow() {
    const auto controller = Require(IAppFramework::running(), "The framework").cameraController();
    Require(controller, "The camera controller").Reset(ECAvatarManager::mainAvatar());
}

void CosmetState::OnBack() {
    TipCriticalErrorWindow::ShowQuitAppTip();
    setIsDoingBack(false);
}

} // namespace SdkApp
