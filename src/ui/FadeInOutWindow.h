#pragma once

#include "ui/ScreenShieldController.h"

namespace engine {
class Material;
class RenderTexture;
} // namespace engine

/// A full-screen fade. The scene that places it fills in the settings and starts one of the two routines on it.
class FadeInOutWindow : public LockingOverlay {
public:
    enum class StateEnum { None, FadeIn, FadeOut, Num };
    enum class FadeTypeEnum { None, WhiteBlack, WhitePoint, Blur, Wave };

    /// The window that a scene has registered by assigning to this, or none.
    static Handle<FadeInOutWindow>& instance() { return Global<Handle<FadeInOutWindow>>(); }
    static bool IsDoingAnimation();
    /// Hides the registered window and destroys it a moment later.
    static void HideBlockWaitHeavySyncWindow();

    /// Fades black, white or the blurred last frame through "_AlphaFactor". Start it with this component's StartTask.
    engine::Task RoutineUpdate();
    /// Distorts the last frame, interface included, through "_Distortion". Start it in the same way.
    engine::Task RoutineUpdateWave();

    StateEnum _CurrState = StateEnum::None;
    FadeTypeEnum _FadeType = FadeTypeEnum::WhiteBlack;
    /// Of the shader "ZIZ/Overlay/Fade" or "ZIZ/Overlay/FadeWave".
    Owned<engine::Material> _Material;
    Handle<Node> _Canvas;
    bool _PauseAvatarAnimation = false;
    float _PreDelayTime = 0;
    float _Duration = 0;
    float _PostDelayTime = 0;
    float _BaseAlpha = 1;
    /// Runs once, when the fade has ended.
    Action _CallBack;

private:
    void Start() override;
    void OnDestroy() override;

    /// Calls `show` with the elapsed time: with 0, and after the delay once a frame up to the duration.
    engine::Task Animate(void (FadeInOutWindow::*show)(float));
    float FadeValue(float progress) const;
    void ChooseTexture();
    void ShowPlain(float elapsed);
    void ShowWave(float elapsed);
    void Finish();

    Owned<engine::RenderTexture> _TmpRT0;
    Owned<engine::RenderTexture> _TmpRT1;
};
