/*
 * Runs a fade as a coroutine: lock the interface, show the first picture, wait, advance once a
 * frame, wait again and finish. The two routines share Animate and Finish and differ in the
 * function that draws one step. _CurrState gives the direction and stays set until Finish clears
 * it, so it must be filled in before a routine starts.
 */
#include "ui/FadeInOutWindow.h"

#include "avatar/AvatarEx.h"
#include "avatar/animation/VNAnimator.h"
#include "engine/base/Time.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/tween/Easing.h"
#include "render/GpuImageProcessors.h"
#include "render/LastFrameSceneRT.h"
#include "render/RenderLayers.h"
#include "wardrobe/ECAvatarManager.h"

using engine::RenderTexture, engine::Task, engine::Texture2D;

namespace {

Task DestroyLater(Handle<Node> node, float seconds) {
    co_await engine::WaitSeconds(seconds);
    engine::Destroy(node);
}

// Creates the texture on the first call only; a later change of the frame's size does not resize
// it.
void EnsureFrameSized(Owned<RenderTexture>& texture) {
    if (texture)
        return;
    const RenderTexture& frame = Require(LastFrameSceneRT::instance().rt(), "The last frame");
    texture =
        engine::Create<RenderTexture>(engine::RenderTextureDesc{frame.width(), frame.height(), frame.depthBits()});
}

} // namespace

bool FadeInOutWindow::IsDoingAnimation() {
    return instance() && (instance()->_CurrState == StateEnum::FadeIn || instance()->_CurrState == StateEnum::FadeOut);
}

void FadeInOutWindow::HideBlockWaitHeavySyncWindow() {
    // Clearing the registration first makes a second call do nothing and IsDoingAnimation answer
    // false, although the node lives on for 0.1 seconds.
    if (const Handle<FadeInOutWindow> window = std::exchange(instance(), nullptr)) {
        window->node()->SetActive(false);
        engine::StartTask(DestroyLater(window->node(), 0.1f));
    }
}

void FadeInOutWindow::Start() {
    if (IsDoingAnimation())
        LockUI();
}

void FadeInOutWindow::OnDestroy() {
    UnlockUI();
    _TmpRT0.Reset();
    _TmpRT1.Reset();
    _Material.Reset();
}

Task FadeInOutWindow::RoutineUpdate() {
    const Handle<AvatarEx> avatar = _PauseAvatarAnimation ? ECAvatarManager::mainAvatar() : nullptr;
    const Handle<VNAnimator> paused = avatar ? avatar->animator() : nullptr;
    // Comes before the animator is disabled and the interface locked, so an exception from here
    // leaves neither in that state.
    ChooseTexture();
    if (paused)
        paused->setEnabled(false);
    LockUI();
    co_await Animate(&FadeInOutWindow::ShowPlain);
    co_await engine::WaitSeconds(_PostDelayTime);
    // The handle is tested again because the animator may have been destroyed during the waits.
    if (paused)
        paused->setEnabled(true);
    Finish();
}

Task FadeInOutWindow::RoutineUpdateWave() {
    EnsureFrameSized(_TmpRT0);
    LockUI();
    co_await Animate(&FadeInOutWindow::ShowWave);
    // A fade-out holds its last picture longer: a delay of 0.1 becomes 0.5 seconds.
    if (_CurrState == StateEnum::FadeOut)
        _PostDelayTime += 0.4f;
    co_await engine::WaitSeconds(_PostDelayTime);
    Finish();
}

Task FadeInOutWindow::Animate(void (FadeInOutWindow::*show)(float)) {
    (this->*show)(0);
    co_await engine::WaitSeconds(_PreDelayTime);
    // The clamp below makes the last step land exactly on the duration. With a duration of 1 and
    // frames of 0.4 seconds, the steps show 0.4, 0.8 and 1.
    for (float elapsed = 0; elapsed <= _Duration;) {
        elapsed += engine::Time::deltaTime();
        co_await engine::NextFrame();
        (this->*show)(std::min(elapsed, _Duration));
    }
}

float FadeInOutWindow::FadeValue(float progress) const {
    // A fade without a duration is over at once.
    if (_Duration <= 0)
        progress = 1;
    // A fade-in takes the overlay away, a fade-out brings it on. With a base of 0.8 and a progress
    // of 0.25, they give 0.6 and 0.2.
    return _BaseAlpha * (_CurrState == StateEnum::FadeIn ? 1 - progress : progress);
}

// The types None and Wave match no branch and leave the material's texture as it is.
void FadeInOutWindow::ChooseTexture() {
    if (_FadeType == FadeTypeEnum::WhiteBlack) {
        _Material->SetTexture("_MainTex", Texture2D::blackTexture());
    } else if (_FadeType == FadeTypeEnum::WhitePoint) {
        _Material->SetTexture("_MainTex", Texture2D::whiteTexture());
    } else if (_FadeType == FadeTypeEnum::Blur) {
        EnsureFrameSized(_TmpRT1);
        ZIZ::GPUImageProcessor_SimpleBlur::ProcessImage(_TmpRT1, LastFrameSceneRT::instance().rt(), 1.25f, 2);
        _Material->SetTexture("_MainTex", _TmpRT1);
    }
}

void FadeInOutWindow::ShowPlain(float elapsed) {
    // With a duration of 0 the quotient is no usable number, but FadeValue replaces it before use.
    _Material->SetFloat("_AlphaFactor", FadeValue(elapsed / _Duration));
}

void FadeInOutWindow::ShowWave(float elapsed) {
    const auto variant = _CurrState == StateEnum::FadeIn ? engine::EaseVariant::Out : engine::EaseVariant::In;
    _Material->SetFloat("_Distortion",
                        FadeValue(engine::Easing(engine::EaseFamily::Quadratic, variant)(elapsed, 0, 1, _Duration)));
    _Material->setRenderQueue(5000);
    // The capture must not show the fade itself.
    _Canvas->setLayer(RenderLayers::kHiddenInterface);
    // Captured anew at each step, so the picture under the distortion keeps moving. _TmpRT0 must
    // exist by now, which RoutineUpdateWave sees to.
    LastFrameSceneRT::instance().CaptureWithUI(true, _TmpRT0);
    _Canvas->setLayer(RenderLayers::kMainInterface);
    _Material->SetTexture("_BackgroundTex", _TmpRT0);
}

void FadeInOutWindow::Finish() {
    UnlockUI();
    // The callback is taken out and the state reset before it runs, so it can set up another fade
    // on this window without Finish wiping the new settings.
    const Action callback = std::exchange(_CallBack, nullptr);
    if (std::exchange(_CurrState, StateEnum::None) == StateEnum::FadeIn)
        HideBlockWaitHeavySyncWindow();
    if (callback)
        callback();
}
