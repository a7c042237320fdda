/*
 * Keeps one sub-state slot per panel and a mark for the active panel, where Num means none. The
 * constructor fills both slots, so GetState has an answer before a panel is entered. EnterSubState
 * leaves the active panel first and then puts a fresh sub-state into the slot, and OnClose leaves
 * whatever is still active.
 */
#include "states/CosmetState.h"

#include "avatar/AvatarEx.h"
#include "states/IAppFramework.h"
#include "states/camera/IAvatarCameraController.h"
#include "ui/TipCriticalErrorWindow.h"
#include "wardrobe/ECAvatarManager.h"

namespace SdkApp {

namespace {

constexpr bool IsPanel(CosmetState::SubPanelType panel) {
    return panel == CosmetState::SubPanelType::SkinPanel || panel == CosmetState::SubPanelType::HairPanel;
}

// SkinPanel gives 0 and HairPanel 1, the two indices of _Panels; check with IsPanel first, as Num
// would give 2, past the end.
constexpr std::size_t Slot(CosmetState::SubPanelType panel) {
    return static_cast<std::size_t>(panel);
}

} // namespace

CosmetState::CosmetState() {
    for (const auto panel : {SubPanelType::SkinPanel, SubPanelType::HairPanel})
        _Panels[Slot(panel)] = MakeSubState(panel);
}

void CosmetState::OnShow() {
    const auto controller = Require(IAppFramework::running(), "The framework").cameraController();
    Require(controller, "The camera controller").Reset(ECAvatarManager::mainAvatar());
}

void CosmetState::OnBack() {
    TipCriticalErrorWindow::ShowQuitAppTip();
    setIsDoingBack(false);
}

void CosmetState::OnClose() {
    if (_ActivePanel != SubPanelType::Num)
        ExitSubState(_ActivePanel);
}

void CosmetState::EnterSubState(SubPanelType panel, CosmetSubState::ResultCallback showCallback) {
    // Checked before anything changes, so a bad number throws with the active panel still entered.
    if (!IsPanel(panel))
        throw engine::ArgumentError("CosmetState.EnterSubState: no panel " + std::to_string(static_cast<int>(panel)));
    if (panel == _ActivePanel)
        return;
    if (_ActivePanel != SubPanelType::Num)
        ExitSubState(_ActivePanel);
    // Marked before Enter runs, so a nested call for the same panel returns at once and one for
    // the other panel exits this one first.
    _ActivePanel = panel;
    // The slot may be replaced again from inside Enter; the entered sub-state stays alive until it returns.
    const auto subState = MakeSubState(panel);
    _Panels[Slot(panel)] = subState;
    subState->Enter(std::move(showCallback));
}

void CosmetState::ExitSubState(SubPanelType panel) {
    if (!IsPanel(panel))
        return;
    // The mark falls before Exit runs, and only for the active panel: exiting HairPanel while
    // SkinPanel is active leaves the mark on SkinPanel.
    if (panel == _ActivePanel)
        _ActivePanel = SubPanelType::Num;
    // The sub-state stays in its slot after Exit, so GetState still returns it until the panel is
    // next entered.
    if (const auto subState = _Panels[Slot(panel)])
        subState->Exit();
}

std::shared_ptr<CosmetSubState> CosmetState::GetState(SubPanelType panel) const {
    return IsPanel(panel) ? _Panels[Slot(panel)] : nullptr;
}

} // namespace SdkApp
