/*
 * Gesture events and the frame update drive two motions, a zoom along the view and a slide across
 * it, which share the camera, the view direction taken when a gesture starts and the time of the
 * last input. While fingers are down, the events move the camera and average a speed; once they
 * lift, Update runs that speed down. A step that would overrun the region's box starts a tween
 * that brings the camera back. Starting one motion ends the other, unless that one is springing
 * back: then the new gesture is ignored.
 */
#include "states/camera/MedicalBeautyScopedRegionCameraController.h"

#include "avatar/AvatarEx.h"
#include "avatar/AvatarRig.h"
#include "engine/base/Time.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Screen.h"
#include "states/AvatarCloudStation.h"
#include "states/camera/CameraAnimationAdjuster.h"
#include "states/tweens/TweenHelper.h"
#include "states/tweens/TweenUpdate.h"

using engine::Gesture, engine::GestureRecognizer;
namespace Time = engine::Time;

namespace {

// The share of its speed that a motion keeps from one frame to the next: 1, 0.85, 0.7225 and so
// on.
constexpr float kInertiaDamping = 0.85f;
constexpr float kShortestStep = 0.0001f;
/// Swipes so soon after a pinch are the fingers of the pinch lifting one by one.
constexpr float kSwipeAfterPinchTime = 0.2f;
/// A finger's step along an axis counts only when it is longer than this, in pixels.
constexpr float kShortestFingerStep = 0.1f;
constexpr float kZoomSpringBackTime = 0.3f;
constexpr float kMoveSpringBackTime = 0.4f;

float ScreenWidth() {
    return static_cast<float>(engine::Screen::width());
}
float ScreenShorterSide() {
    return static_cast<float>(std::min(engine::Screen::width(), engine::Screen::height()));
}

} // namespace

void MedicalBeautyScopedRegionCameraController::SetDesiredViewPosition(Vec3 desiredLookFromPosition,
                                                                       Vec3 desiredLookAtPosition,
                                                                       float minViewDistance, float maxViewOffset,
                                                                       float maxMoveDistance) {
    _DesiredLookFromPosition = desiredLookFromPosition;
    _DesiredLookAtPosition = desiredLookAtPosition;
    m_box.desiredViewDistance = glm::distance(desiredLookFromPosition, desiredLookAtPosition);
    // The box stores how far the camera may come in from the pose, not the distance itself: a pose
    // 0.5 away with a least distance of 0.3 gives 0.2.
    m_box.minViewOffset = m_box.desiredViewDistance - minViewDistance;
    m_box.maxViewOffset = maxViewOffset;
    m_box.maxMoveDistance = maxMoveDistance;
}

void MedicalBeautyScopedRegionCameraController::Reset(Handle<AvatarRig> avatar,
                                                      std::optional<CameraControllerOptions> options) {
    _CameraAdjuster = SceneCameraAdjuster();
    if (!_CameraAdjuster)
        return;
    _AvatarEx = avatar;
    _Options = options ? std::move(*options) : CameraControllerOptions();
    GestureRecognizer::instance().enableTwist = false;
    GestureRecognizer::instance().enablePinch = true;
    // A locked controller attaches without listening; the last unlock then registers it, as the
    // avatar is set by now.
    SetListening(!isLocked());
}

void MedicalBeautyScopedRegionCameraController::Stop() {
    // With the avatar gone, a later unlock no longer registers the listener. If a lock has already
    // taken it out, SetListening changes nothing, but that lock has ended the motions.
    _CameraAdjuster = nullptr;
    _AvatarEx = nullptr;
    SetListening(false);
}

void MedicalBeautyScopedRegionCameraController::RestoreDefaultAvatarPosition(Action finishCallback) {
    if (finishCallback)
        finishCallback();
}

void MedicalBeautyScopedRegionCameraController::IncLockCount() {
    if (m_listening.Lock(weak_from_this()))
        ResetState();
}

void MedicalBeautyScopedRegionCameraController::DecLockCount() {
    if (m_listening.Unlock(weak_from_this(), bool(_AvatarEx)))
        ResetState();
}

void MedicalBeautyScopedRegionCameraController::SetListening(bool listening) {
    if (m_listening.Listen(weak_from_this(), listening))
        ResetState();
}

void MedicalBeautyScopedRegionCameraController::ResetState() {
    _IsGestureSwiping = _IsGesturePinching = false;
    EndZoom();
    EndMove();
}

bool MedicalBeautyScopedRegionCameraController::Pick() {
    _CurCamera = GetMainCamera();
    // The order matters: lookAt reads through the adjuster, so that is checked first. The picked
    // point itself is dropped; what counts is that the plane lies in front of the camera.
    return _CurCamera && _AvatarEx && _CameraAdjuster && PickViewPlane(*_CurCamera->node(), lookAt());
}

Vec3 MedicalBeautyScopedRegionCameraController::ScreenStepToWorld(Vec2 position, Vec2 step) const {
    if (!_CurCamera || !_CameraAdjuster)
        return Vec3(0);
    // Both rays meet the plane that faces the view direction taken when the gesture began, so the
    // difference between the hits is the finger's step at the depth of the point looked at. A ray
    // that misses gives no step.
    const std::optional<Vec3> from = RaycastPlane(_CurCamera->ScreenPointToRay(position), lookAt(), -_CurCameraForward);
    const std::optional<Vec3> to =
        RaycastPlane(_CurCamera->ScreenPointToRay(position + step), lookAt(), -_CurCameraForward);
    // The scene follows the finger, so the camera goes the other way.
    return from && to ? *from - *to : Vec3(0);
}

Vec3 MedicalBeautyScopedRegionCameraController::lookAt() const {
    return _CameraAdjuster->lastLookAtPosition();
}

void MedicalBeautyScopedRegionCameraController::ShiftLookAt(Vec3 step) {
    _CameraAdjuster->setLastLookAtPosition(lookAt() + step);
}

float MedicalBeautyScopedRegionCameraController::viewDistance(Vec3 position) const {
    return ScopedRegion::ViewDistance(_CurCameraForward, lookAt(), position);
}

void MedicalBeautyScopedRegionCameraController::Update() {
    const float deltaTime = Time::deltaTime();
    if (deltaTime < kShortestStep || !_CameraAdjuster)
        return;
    StepZoom(deltaTime);
    StepMove(deltaTime);
}

// Zoom

void MedicalBeautyScopedRegionCameraController::OnPinch(const Gesture& gesture, bool isPinchIn) {
    // Noted even when the pinch is then ignored, because On_Swipe uses it to tell the lifting
    // fingers of a pinch from a swipe.
    _LastGesturePinchTime = Time::time();
    _IsGesturePinching = true;
    if (m_move.working) {
        if (m_move.overRestoring)
            return;
        EndMove();
    }
    // A change from closing to spreading fingers, or the reverse, starts a new zoom, which also
    // cuts short a zoom's spring back.
    const bool sameWay = isPinchIn ? _IsPinchIning : _IsPinchOuting;
    if (!m_zoom.working || !sameWay) {
        EndZoom();
        StartZoom(gesture, isPinchIn);
    } else {
        if (!Pick())
            return;
        const float last = _PinchLastTwoFingerDistanceInScreen;
        if (isPinchIn ? last < gesture.twoFingerDistance : last > gesture.twoFingerDistance) {
            EndZoom();
            StartZoom(gesture, isPinchIn);
        }
    }
    if (m_zoom.working)
        Pinch(gesture.twoFingerDistance);
}

void MedicalBeautyScopedRegionCameraController::StartZoom(const Gesture& gesture, bool isPinchIn) {
    if (!Pick()) {
        // Without a plane to measure by, the camera goes back to where the region is seen as it should be.
        if (const Handle<engine::Camera> camera = GetMainCamera()) {
            camera->node()->setPosition(_DesiredLookFromPosition);
            camera->node()->LookAt(_DesiredLookAtPosition);
        }
        if (_CameraAdjuster)
            _CameraAdjuster->setLastLookAtPosition(_DesiredLookAtPosition);
        return;
    }
    m_zoom = {.working = true};
    _LastInputTime = -1;
    _PinchCurLookFromSpeed = 0;
    _CurCameraForward = _CurCamera->node()->forward();
    _IsPinchIning = isPinchIn;
    _IsPinchOuting = !isPinchIn;
    // The base is the distance before this event, so the first step counts too: 300 with a change
    // of 20 gives 280.
    _PinchLastTwoFingerDistanceInScreen = gesture.twoFingerDistance - gesture.deltaPinch;
}

void MedicalBeautyScopedRegionCameraController::Pinch(float twoFingerDistance) {
    if (m_zoom.overRestoring) {
        _PinchLastTwoFingerDistanceInScreen = twoFingerDistance;
        return;
    }
    const float deltaTime = TakeInputDeltaTime(_LastInputTime);
    if (deltaTime <= 0)
        return;
    const float longest = 0.1f * ScreenShorterSide();
    const float spread = std::clamp(
        twoFingerDistance - std::exchange(_PinchLastTwoFingerDistanceInScreen, twoFingerDistance), -longest, longest);

    // A spread of the fingers moves the camera as far as it would move a point at the centre of the screen.
    const Vec2 centre(ScreenWidth() / 2, static_cast<float>(engine::Screen::height()) / 2);
    const float across = glm::length(ScreenStepToWorld(centre, {0, spread}));
    // This is the distance at which a length of across fills the field of view: at 60 degrees, 0.5
    // / tan(30 degrees) makes it 0.866 times across. The length has no sign, so the direction of
    // the pinch supplies it on the next line.
    const float along = across * 0.5f / std::tan(glm::radians(_CurCamera->fieldOfView() / 2));
    const float step = _IsPinchIning ? -along : along;
    if (!Zoom(step, _IsPinchIning, false))
        return;
    // The cap is the box's whole depth in one second, and half as much again for closing fingers:
    // offsets of 0.2 and 0.1 give 0.3 and 0.45.
    const float fastest = (m_box.minViewOffset + m_box.maxViewOffset) * (_IsPinchIning ? 1.5f : 1.0f);
    _PinchCurLookFromSpeed = std::clamp((step / deltaTime + _PinchCurLookFromSpeed) * 0.5f, -fastest, fastest);
}

bool MedicalBeautyScopedRegionCameraController::Zoom(float step, bool isPinchIn, bool applyBoundaryDamping) {
    Node& camera = *_CurCamera->node();
    // Only inertia is damped: fingers on the screen pass false and move the camera by the full
    // step.
    if (applyBoundaryDamping)
        step *= ScopedRegion::ZoomDamping(m_box, viewDistance(camera.position()), isPinchIn);
    const Vec3 position = camera.position() + _CurCameraForward * step;
    // The new position is tested before the camera takes it. False tells the caller that a spring
    // back now owns the zoom, so the caller must not end it.
    if (const std::optional<ZoomSpringBack> springBack =
            ScopedRegion::ZoomOverrun(m_box, viewDistance(position), isPinchIn)) {
        StartZoomSpringBack(*springBack);
        return false;
    }
    camera.setPosition(position);
    return true;
}

void MedicalBeautyScopedRegionCameraController::StartZoomSpringBack(const ZoomSpringBack& springBack) {
    m_zoom.needFrameUpdate = false;
    m_zoom.overRestoring = true;
    const Handle<Node> camera = _CurCamera->node();
    // Both goals are distances from the point looked at, back along the view. The camera jumps to
    // the first at once and glides to the second.
    camera->setPosition(lookAt() - _CurCameraForward * springBack.jumpTo);
    m_zoomSpringBack = engine::Tween::Get<engine::PositionTween>(camera, kZoomSpringBackTime);
    m_zoomSpringBack->to = lookAt() - _CurCameraForward * springBack.glideTo;
    m_zoomSpringBack->easing = TweenHelper::easing(EaseKind::Sine_EaseOut);
    m_zoomSpringBack->AddCompletionHandler([weak = weak_from_this()](const auto&) {
        if (const auto self = weak.lock())
            self->EndZoom();
    });
}

void MedicalBeautyScopedRegionCameraController::StepZoom(float deltaTime) {
    if (!m_zoom.needFrameUpdate || m_zoom.overRestoring) {
        // While the fingers rest on the screen the speed halves every frame, so a pinch held still
        // before it is let go hardly runs on: 0.2 is 0.025 after three frames.
        _PinchCurLookFromSpeed *= 0.5f;
        return;
    }
    if (!_CurCamera)
        return EndZoom();
    const float speed = std::exchange(_PinchCurLookFromSpeed, _PinchCurLookFromSpeed * kInertiaDamping);
    const float step = speed * deltaTime;
    // Zoom comes first, because ending the zoom after an overrun would switch off the glide it has
    // just started. With frames of 0.02 seconds the step falls under 0.001 once the speed is below
    // 0.05.
    if (Zoom(step, speed < 0, true) && (std::abs(step) < 0.001f || std::abs(_PinchCurLookFromSpeed) < 0.01f))
        EndZoom();
}

void MedicalBeautyScopedRegionCameraController::On_PinchEnd(const Gesture&) {
    _LastGesturePinchTime = Time::time();
    _IsGesturePinching = false;
    if (m_zoom.working && !m_zoom.overRestoring)
        m_zoom.needFrameUpdate = true;
    BroadcastToOther();
}

void MedicalBeautyScopedRegionCameraController::BroadcastToOther() const {
    const Handle<AvatarEx> avatar = _AvatarEx.As<AvatarEx>();
    const Handle<engine::Camera> camera = GetMainCamera();
    if (_BroadcastToOther && avatar && camera)
        SdkApp::AvatarCloudStation::instance().Req_BroadcastMessage_CameraAndAvatarXForm(avatar, camera);
}

void MedicalBeautyScopedRegionCameraController::EndZoom() {
    m_zoom = {};
    if (const Handle<engine::PositionTween> glide = std::exchange(m_zoomSpringBack, nullptr))
        glide->setEnabled(false);
    _IsPinchIning = _IsPinchOuting = false;
}

// Move

void MedicalBeautyScopedRegionCameraController::On_SwipeStart(const Gesture& gesture) {
    if (_IsGestureSwiping || _IsGesturePinching)
        return;
    _IsGestureSwiping = true;
    // Taken before the early returns, so that a finger that takes over a running swipe measures
    // its first step from where it came down.
    _LastGestureSwipePositionInScreen = gesture.position;
    if (m_zoom.working) {
        if (m_zoom.overRestoring)
            return;
        EndZoom();
    }
    if (gesture.touchCount != 1 || !Pick())
        return;
    if (m_move.working) {
        // A finger that comes down while the last swipe runs on takes it over.
        if (!m_move.overRestoring)
            return;
        EndMove();
    }
    m_move = {.working = true};
    _MoveCurCameraPositionSpeed = Vec3(0);
    _LastInputTime = -1;
    _CurCameraForward = _CurCamera->node()->forward();
    _LastGestureSwipePositionInScreen = gesture.position - gesture.deltaPosition;
}

void MedicalBeautyScopedRegionCameraController::On_Swipe(const Gesture& gesture) {
    // A negative time stands for no pinch so far. After a pinch event at 5.0 seconds, swipes
    // before 5.2 are ignored.
    const bool afterPinch = _LastGesturePinchTime >= 0 && Time::time() - _LastGesturePinchTime < kSwipeAfterPinchTime;
    if (afterPinch || !m_move.working || m_move.overRestoring)
        return;
    const float deltaTime = TakeInputDeltaTime(_LastInputTime);
    if (deltaTime <= 0)
        return;
    const float longest = 0.1f * ScreenWidth();
    const Vec2 step = glm::clamp(gesture.position - std::exchange(_LastGestureSwipePositionInScreen, gesture.position),
                                 -longest, longest);
    // StartMoveSpringBack takes its direction from the last finger step, so this is stored before
    // Move can overrun.
    _MoveGestureSwipeDistanceInScreen = step;
    const Vec3 world = ScreenStepToWorld(gesture.position, step);
    _MoveCurCameraPositionSpeed = (world / deltaTime + _MoveCurCameraPositionSpeed) * 0.5f;
    if (std::abs(step.x) > kShortestFingerStep && std::abs(step.y) > kShortestFingerStep)
        Move(world, false);
}

void MedicalBeautyScopedRegionCameraController::On_SwipeEnd(const Gesture&) {
    _IsGestureSwiping = false;
    if (m_move.working && !m_move.overRestoring)
        m_move.needFrameUpdate = true;
    BroadcastToOther();
}

bool MedicalBeautyScopedRegionCameraController::Move(Vec3 step, bool applyBoundaryDamping) {
    const float offset =
        glm::length(ScopedRegion::LookAtOffset(lookAt() + step, _DesiredLookAtPosition, _CurCameraForward));
    // The offset is the one after the undamped step. On an overrun that step is dropped and the
    // spring back starts from where the camera stands.
    if (ScopedRegion::MoveOverruns(m_box, offset)) {
        StartMoveSpringBack();
        return false;
    }
    if (applyBoundaryDamping)
        step *= ScopedRegion::MoveDamping(m_box, offset);
    const Handle<Node> camera = _CurCamera->node();
    // Camera and point looked at move by the same step, so the view keeps its direction and its
    // distance.
    camera->setPosition(camera->position() + step);
    ShiftLookAt(step);
    return true;
}

void MedicalBeautyScopedRegionCameraController::StartMoveSpringBack() {
    m_move.needFrameUpdate = false;
    m_move.overRestoring = true;
    // The way back is a tenth of the shorter side against the last finger step: (3, 4) on a side
    // of 1000 pixels gives (-60, -80).
    const Vec2 against = -engine::Normalize(_MoveGestureSwipeDistanceInScreen) * (0.1f * ScreenShorterSide());
    const Vec3 back = ScreenStepToWorld(_LastGestureSwipePositionInScreen, against);
    const Vec3 displacement =
        ScopedRegion::MoveSpringBack(m_box, lookAt(), _DesiredLookAtPosition, _CurCameraForward, back);

    const Handle<Node> camera = _CurCamera->node();
    const Handle<TweenUpdate1> glide = TweenUpdate1::Add(camera, kMoveSpringBackTime, 1)->From(0);
    glide->easing = TweenHelper::easing(EaseKind::Sine_EaseOut);
    glide->UpdateCallback = [weak = weak_from_this(), camera, start = camera->position(), displacement](float t) {
        const auto self = weak.lock();
        if (!self || !camera || !self->_CameraAdjuster)
            return;
        const Vec3 position = start + displacement * t;
        // This must come before setPosition: the shift is what the camera still has to move, which
        // would be zero afterwards.
        self->ShiftLookAt(position - camera->position());
        camera->setPosition(position);
    };
    glide->AddCompletionHandler([weak = weak_from_this()](const auto&) {
        if (const auto self = weak.lock())
            self->EndMove();
    });
    m_moveSpringBack = glide;
}

void MedicalBeautyScopedRegionCameraController::StepMove(float deltaTime) {
    if (!m_move.needFrameUpdate || m_move.overRestoring)
        return;
    if (!_CurCamera)
        return EndMove();
    const Vec3 step = _MoveCurCameraPositionSpeed * deltaTime;
    _MoveCurCameraPositionSpeed *= kInertiaDamping;
    const auto small = [](Vec3 v) { return glm::dot(v, v) < 0.000001f; };
    // As with the zoom, an overrun must not reach EndMove, which would switch off the new glide.
    if (Move(step, true) && (small(_MoveCurCameraPositionSpeed) || small(step)))
        EndMove();
}

void MedicalBeautyScopedRegionCameraController::EndMove() {
    m_move = {};
    if (const Handle<engine::Tween> glide = std::exchange(m_moveSpringBack, nullptr))
        glide->setEnabled(false);
}
