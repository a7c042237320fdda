#pragma once

#include "states/camera/IAvatarCameraController.h"

namespace engine {
class Tween;
}

/// The default controller: a horizontal swipe turns the avatar, a vertical one tilts its head. Both run on with
/// inertia and stop at their limits, and the head comes level again after a pause.
class CosmeticCameraController final : public IAvatarCameraController,
                                       public std::enable_shared_from_this<CosmeticCameraController> {
public:
    bool depressResetState() const override { return _IsResetAvatarXFormWhenResetState; }
    void setDepressResetState(bool reset) override { _IsResetAvatarXFormWhenResetState = reset; }
    void Reset(Handle<AvatarRig> avatar, std::optional<CameraControllerOptions> options = {}) override;
    void Stop() override;
    void Update() override;
    void RestoreDefaultAvatarPosition(Action finishCallback) override;
    void IncLockCount() override;
    void DecLockCount() override;
    void On_SwipeStart(const engine::Gesture& gesture) override;
    void On_Swipe(const engine::Gesture& gesture) override;
    void On_SwipeEnd(const engine::Gesture& gesture) override;

    bool isLocked() const { return m_listening.isLocked(); }
    void SetOptions(std::optional<CameraControllerOptions> options) {
        _Options = options ? std::move(*options) : CameraControllerOptions();
    }
    /// In degrees; up is positive.
    float headPitch() const { return _CurHeadPitchAngle; }

private:
    class TweenRestorePitch;

    /// A turn that follows one coordinate of the finger and then slows down.
    struct Spin {
        float inertiaDamping;
        float anglePerHalfScreen;

        float anglePerPixel = 0;
        bool working = false;
        bool needFrameUpdate = false;
        /// Degrees a second.
        float speed = 0;
        float lastFinger = 0;

        void Begin(float finger);
        void Follow(float finger, float deltaTime);
        /// This frame's turn.
        float Step(float deltaTime) { return std::exchange(speed, speed * inertiaDamping) * deltaTime; }
        void End() { working = needFrameUpdate = false; }
    };

    void SetListening(bool listening);
    void ResetState();
    /// Finds the point that the camera looks at in the plane of the avatar's neck.
    bool Pick();

    void StartYaw(const engine::Gesture& gesture);
    void StepYaw(float deltaTime);
    void StartPitch(const engine::Gesture& gesture);
    void StepPitch(float deltaTime);
    bool hasSettled(float step) const;
    void SetHeadPitch(float angle);
    void LevelHead();
    void StartHeadRestore();
    /// Ends a glide to the default pose, if one runs, where it would have ended.
    void FinishRestore();

    bool _IsResetAvatarXFormWhenResetState = true;
    GestureListening m_listening;
    std::optional<CameraControllerOptions> _Options;
    Handle<AvatarRig> _AvatarEx;

    float _LastInputTime = -1;
    int _LastSwipeGestureFingerIndex = -1;
    bool _IsGestureSwiping = false;

    Spin m_yaw{.inertiaDamping = 0.9f, .anglePerHalfScreen = 90};
    Quat _CurAvatarRotation = engine::kNoRotation;
    bool _YawRotationSecondStage = false;
    /// From the first pick since the reset that succeeded: the avatar may have been built only later.
    std::optional<Vec3> _YawLookAtAvatarPosition;
    Handle<engine::Camera> _CurCamera;

    Spin m_pitch{.inertiaDamping = 0.85f, .anglePerHalfScreen = 45};
    float _CurHeadPitchAngle = 0;
    float _LastPitchStopTime = 0;
    bool _NeedResotrePitch = false;

    Handle<engine::Tween> m_restoreTween;
    Action m_restoreFinished;
};
