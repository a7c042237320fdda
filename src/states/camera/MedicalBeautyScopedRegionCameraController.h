#pragma once

#include "states/camera/IAvatarCameraController.h"
#include "states/camera/ScopedRegionBox.h"

class CameraAnimationAdjuster;

namespace engine {
class PositionTween;
class Tween;
} // namespace engine

/// Lets the user look closer at one region of the face without losing it: two fingers move the main camera along its
/// view, one finger slides it across, both with inertia, and both inside a small box around the region's pose. Near
/// the box's edges the motion slows down; past them the camera springs back. Every move shifts the clip player's
/// point looked at by as much as the camera.
///
/// It needs the scene's clip player, which Reset finds; it moves the camera's position only, and turns it only to put
/// it back into the region's pose. Make it with std::make_shared.
class MedicalBeautyScopedRegionCameraController final
    : public IAvatarCameraController,
      public std::enable_shared_from_this<MedicalBeautyScopedRegionCameraController> {
public:
    /// The region's pose, and the box around it: the camera may come as close as `minViewDistance` to the plane looked
    /// at and `maxViewOffset` farther than the pose, and the point looked at may leave the pose's by `maxMoveDistance`.
    void SetDesiredViewPosition(Vec3 desiredLookFromPosition, Vec3 desiredLookAtPosition, float minViewDistance,
                                float maxViewOffset, float maxMoveDistance);

    /// This controller never touches the avatar, whatever this says.
    bool depressResetState() const override { return _IsResetAvatarXFormWhenResetState; }
    void setDepressResetState(bool reset) override { _IsResetAvatarXFormWhenResetState = reset; }
    /// Does nothing without the scene's clip player.
    void Reset(Handle<AvatarRig> avatar, std::optional<CameraControllerOptions> options = {}) override;
    /// Ends every motion and glide, and stops listening.
    void Stop() override;
    void Update() override;
    /// Only calls the callback.
    void RestoreDefaultAvatarPosition(Action finishCallback) override;
    void IncLockCount() override;
    void DecLockCount() override;

    bool isLocked() const { return m_listening.isLocked(); }
    /// Also once the avatar has been destroyed.
    bool IsStopped() const { return !_AvatarEx; }
    /// Whether the ends of swipes and pinches send the camera's and the avatar's placement to the co-editing peer.
    bool isBroadcastToOther() const { return _BroadcastToOther; }
    void setIsBroadcastToOther(bool broadcast) { _BroadcastToOther = broadcast; }
    bool canInterruptPinchZoom() const { return !_IsGesturePinching && !m_zoom.overRestoring; }
    bool canInterruptSwipeMove() const { return !m_move.overRestoring; }

    void On_SwipeStart(const engine::Gesture& gesture) override;
    void On_Swipe(const engine::Gesture& gesture) override;
    void On_SwipeEnd(const engine::Gesture& gesture) override;
    void On_PinchIn(const engine::Gesture& gesture) override { OnPinch(gesture, true); }
    void On_PinchOut(const engine::Gesture& gesture) override { OnPinch(gesture, false); }
    void On_PinchEnd(const engine::Gesture& gesture) override;

private:
    void BroadcastToOther() const;
    /// One of the two motions: idle, working while fingers are down, running on by inertia, or springing back.
    struct Motion {
        bool working = false;
        bool overRestoring = false;
        bool needFrameUpdate = false;
    };

    void SetListening(bool listening);
    void ResetState();
    bool Pick();
    /// The world step in the plane looked at that follows a finger's `step` from `position`, both in pixels.
    Vec3 ScreenStepToWorld(Vec2 position, Vec2 step) const;
    Vec3 lookAt() const;
    void ShiftLookAt(Vec3 step);
    float viewDistance(Vec3 position) const;

    void OnPinch(const engine::Gesture& gesture, bool isPinchIn);
    void StartZoom(const engine::Gesture& gesture, bool isPinchIn);
    void Pinch(float twoFingerDistance);
    bool Zoom(float step, bool isPinchIn, bool applyBoundaryDamping);
    void StartZoomSpringBack(const ZoomSpringBack& springBack);
    void StepZoom(float deltaTime);
    void EndZoom();

    bool Move(Vec3 step, bool applyBoundaryDamping);
    void StartMoveSpringBack();
    void StepMove(float deltaTime);
    void EndMove();

    bool _IsResetAvatarXFormWhenResetState = true;
    GestureListening m_listening;
    std::optional<CameraControllerOptions> _Options;
    Handle<CameraAnimationAdjuster> _CameraAdjuster;
    Handle<AvatarRig> _AvatarEx;
    bool _BroadcastToOther = false;

    Vec3 _DesiredLookAtPosition{0};
    Vec3 _DesiredLookFromPosition{0};
    ScopedRegionBox m_box;

    bool _IsGestureSwiping = false;
    bool _IsGesturePinching = false;
    Vec2 _LastGestureSwipePositionInScreen{0};
    float _LastGesturePinchTime = -1;
    float _LastInputTime = -1;
    Handle<engine::Camera> _CurCamera;
    Vec3 _CurCameraForward{0, 0, 1};

    Motion m_zoom;
    bool _IsPinchIning = false;
    bool _IsPinchOuting = false;
    float _PinchLastTwoFingerDistanceInScreen = 0;
    /// Metres a second along the view.
    float _PinchCurLookFromSpeed = 0;
    Handle<engine::PositionTween> m_zoomSpringBack;

    Motion m_move;
    Vec2 _MoveGestureSwipeDistanceInScreen{0};
    Vec3 _MoveCurCameraPositionSpeed{0};
    Handle<engine::Tween> m_moveSpringBack;
};
