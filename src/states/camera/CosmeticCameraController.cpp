/*
 * Turns swipes into motion: a sideways one turns the avatar and re-aims the camera, an upright one
 * tilts the head. On_SwipeStart chooses the spin, On_Swipe feeds it finger positions as a speed,
 * and Update turns that speed into angles until the spin settles. Reset supplies the avatar,
 * without which Update does nothing. Locking, unlocking and changes of listening go through
 * m_listening, and ResetState ends both spins when it answers true. A tilted head levels itself
 * after a rest, and RestoreDefaultAvatarPosition turns the avatar to the front, a turn that a new
 * yaw swipe finishes early.
 */
#include "states/camera/CosmeticCameraController.h"

#include "avatar/AvatarRig.h"
#include "avatar/BoneHashNameHelper.h"
#include "avatar/animation/VNAnimator.h"
#include "engine/base/Time.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Screen.h"
#include "states/tweens/TweenHelper.h"
#include "states/tweens/TweenUpdate.h"

using engine::Gesture, engine::GestureRecognizer;
namespace Time = engine::Time;

namespace {

// Degrees a second, in either direction.
constexpr float kMaxSpeed = 500;
/// A swipe turns the avatar this far; one that begins near there and turns on may go to the second limit.
constexpr float kYawFirstStageMaxAngle = 33;
constexpr float kYawMaxAngle = 80;
/// In profile the camera aims at the face rather than at the neck.
constexpr Vec3 kYawLookAtFrontOffset{0, 0, 0.06f};
constexpr float kPitchUpMaxAngle = 30;
constexpr float kPitchDownMaxAngle = -15;
// An upright swipe that has travelled less than this when it starts does not tilt the head.
constexpr float kPitchStartPixels = 20;
// Seconds the head stays tilted after its spin has settled.
constexpr float kPitchRestoreWaitTime = 3;
constexpr float kRestoreTime = 0.4f;
// Update skips frames shorter than this many seconds.
constexpr float kShortestStep = 0.0001f;

/// How far `rotation` turns away from the front; negative to the left.
float YawOf(const Quat& rotation) {
    const Vec3 forward = rotation * engine::kForward;
    return std::copysign(engine::Angle(forward, engine::kForward), forward.x);
}

} // namespace

class CosmeticCameraController::TweenRestorePitch : public engine::Tween {
public:
    std::weak_ptr<CosmeticCameraController> _Owner;
    float from = 0;
    float to = 1;

private:
    void OnUpdate(float factor) override {
        const auto owner = _Owner.lock();
        // The tween can outlive the controller, or the controller may have been given another
        // avatar, so both are checked before the head is touched.
        if (owner && owner->_AvatarEx && owner->_AvatarEx->node() == node())
            owner->SetHeadPitch(std::lerp(from, to, factor));
    }
};

void CosmeticCameraController::Spin::Begin(float finger) {
    working = true;
    needFrameUpdate = false;
    speed = 0;
    lastFinger = finger;
}

void CosmeticCameraController::Spin::Follow(float finger, float deltaTime) {
    if (!working)
        return;
    // With no time passed there is no speed to measure. lastFinger is then left alone, so the
    // travel counts in the next call.
    if (deltaTime > 0) {
        const float longest = 0.1f * static_cast<float>(engine::Screen::width());
        // One call counts at most a tenth of the screen's width, so a jump of the finger cannot
        // throw the avatar round.
        const float pixels = std::clamp(finger - std::exchange(lastFinger, finger), -longest, longest);
        // Averaging with the last speed smooths the input: at 0.2 degrees a pixel, 10 pixels in
        // 0.02 seconds is 100 degrees a second, which takes a speed of 0 to 50 and then to 75.
        speed = std::clamp((speed + pixels * anglePerPixel / deltaTime) / 2, -kMaxSpeed, kMaxSpeed);
    }
    needFrameUpdate = true;
}

void CosmeticCameraController::Reset(Handle<AvatarRig> avatar, std::optional<CameraControllerOptions> options) {
    // The pitch is measured against the screen's width as well. The ratio is fixed here, so a
    // later change of width takes effect at the next Reset.
    for (Spin* spin : {&m_yaw, &m_pitch})
        spin->anglePerPixel = spin->anglePerHalfScreen / (static_cast<float>(engine::Screen::width()) / 2);
    _AvatarEx = avatar;
    SetOptions(std::move(options));
    GestureRecognizer::instance().enableTwist = false;
    SetListening(!isLocked());
}

void CosmeticCameraController::Stop() {
    // Must come before the avatar is dropped, since the neck's rotation is removed through it. A
    // ResetState that follows finds no avatar, so the body keeps its turn.
    LevelHead();
    _AvatarEx = nullptr;
    SetListening(false);
}

void CosmeticCameraController::IncLockCount() {
    if (m_listening.Lock(weak_from_this()))
        ResetState();
}

void CosmeticCameraController::DecLockCount() {
    if (m_listening.Unlock(weak_from_this(), bool(_AvatarEx)))
        ResetState();
}

void CosmeticCameraController::SetListening(bool listening) {
    if (m_listening.Listen(weak_from_this(), listening))
        ResetState();
}

void CosmeticCameraController::ResetState() {
    m_yaw.End();
    m_pitch.End();
    // The end of a swipe under way will not be heard.
    On_SwipeEnd({});
    if (!_IsResetAvatarXFormWhenResetState)
        return;

    // The avatar goes back to its default place first, then the old aim is cleared and picked
    // again, so the new offset is measured from the default pose.
    RestoreDefaultAvatarPosition(nullptr);
    _YawLookAtAvatarPosition.reset();
    Pick();
    _YawRotationSecondStage = false;
    _NeedResotrePitch = false;
    LevelHead();
}

bool CosmeticCameraController::Pick() {
    if (!_AvatarEx)
        return false;
    _CurCamera = GetMainCamera();
    const BoneMap& bones = _AvatarEx->mainBoneMap();
    const auto neck = bones.find(BoneHashNameHelper::boneHashNameTable()[BoneHashNameHelper::NeckLine]);
    if (!_CurCamera || neck == bones.end() || !neck->second)
        return false;
    const std::optional<Vec3> hit = PickViewPlane(*_CurCamera->node(), neck->second->position());
    // Stored only while empty, so later swipes keep the first aim even though StepYaw has turned
    // the camera since. The offset is relative to the avatar's node.
    if (hit && !_YawLookAtAvatarPosition)
        _YawLookAtAvatarPosition = *hit - _AvatarEx->node()->position();
    return hit.has_value();
}

void CosmeticCameraController::On_SwipeStart(const Gesture& gesture) {
    // Further starts from the same finger are ignored until On_SwipeEnd sets the index back to -1.
    if (std::exchange(_LastSwipeGestureFingerIndex, gesture.fingerIndex) == gesture.fingerIndex)
        return;
    // Set before the tests below, so a gesture that begins no spin still keeps a running one from
    // settling.
    _IsGestureSwiping = true;
    if (gesture.touchCount != 1 || !Pick())
        return;

    // The larger component decides: (30, 10) turns the avatar, (5, 25) tilts the head, and (5, 12)
    // only ends a tilt still running. An exact diagonal does nothing.
    const Vec2 travel = glm::abs(gesture.deltaPosition);
    if (travel.x > travel.y)
        StartYaw(gesture);
    else if (travel.x < travel.y && travel.y >= kPitchStartPixels)
        StartPitch(gesture);
    else if (travel.x < travel.y)
        m_pitch.End();
}

void CosmeticCameraController::On_Swipe(const Gesture& gesture) {
    if (!m_yaw.working && !m_pitch.working)
        return;
    const float deltaTime = TakeInputDeltaTime(_LastInputTime);
    m_yaw.Follow(gesture.position.x, deltaTime);
    m_pitch.Follow(gesture.position.y, deltaTime);
}

void CosmeticCameraController::On_SwipeEnd(const Gesture&) {
    _LastSwipeGestureFingerIndex = -1;
    _IsGestureSwiping = false;
}

void CosmeticCameraController::StartYaw(const Gesture& gesture) {
    // The restore's callback may lock or stop this controller, which ends the swipe.
    FinishRestore();
    if (!_IsGestureSwiping || !_AvatarEx)
        return;

    // Begins from where the finger was before this gesture's travel, so the first Follow counts
    // it: at 540 with a delta of 40 the start is 500.
    m_yaw.Begin(gesture.position.x - gesture.deltaPosition.x);
    _LastInputTime = -1;
    _CurAvatarRotation = _AvatarEx->node()->localRotation();
    const float yaw = YawOf(_CurAvatarRotation);
    // The avatar turns against the finger's sign, as StepYaw negates the step, so at a positive
    // yaw a move to the left turns it further away.
    const bool turnsAway = yaw > 0 ? gesture.deltaPosition.x < 0 : gesture.deltaPosition.x > 0;
    // An avatar that rests against the first limit is not beyond it, whatever the rounding says.
    _YawRotationSecondStage =
        std::abs(yaw) > kYawFirstStageMaxAngle + 0.001f || (std::abs(yaw) > 0.8f * kYawFirstStageMaxAngle && turnsAway);
}

void CosmeticCameraController::StartPitch(const Gesture& gesture) {
    // A running restore would keep writing the pitch against the finger. Disabling it leaves the
    // head at the angle it has reached.
    if (const Handle<TweenRestorePitch> restore = _AvatarEx->node()->GetComponent<TweenRestorePitch>())
        restore->setEnabled(false);
    m_pitch.Begin(gesture.position.y - gesture.deltaPosition.y);
    _LastInputTime = -1;
}

void CosmeticCameraController::Update() {
    const float deltaTime = Time::deltaTime();
    if (!_AvatarEx || deltaTime < kShortestStep)
        return;
    if (m_yaw.needFrameUpdate)
        StepYaw(deltaTime);
    if (m_pitch.needFrameUpdate) {
        // While the pitch spin is active the restore is not considered; its waiting time counts
        // from the moment the spin settled.
        StepPitch(deltaTime);
    } else if (_NeedResotrePitch && Time::time() - _LastPitchStopTime > kPitchRestoreWaitTime) {
        _NeedResotrePitch = false;
        _LastPitchStopTime = Time::time();
        StartHeadRestore();
    }
}

bool CosmeticCameraController::hasSettled(float step) const {
    // A finger held still keeps the spin alive, since it may move again without a new start.
    return std::abs(step) < 0.01f && !_IsGestureSwiping;
}

void CosmeticCameraController::StepYaw(float deltaTime) {
    const float step = m_yaw.Step(deltaTime);
    _CurAvatarRotation *= engine::AngleAxis(-step, engine::kUp);
    const float limit = _YawRotationSecondStage ? kYawMaxAngle : kYawFirstStageMaxAngle;
    float yaw = YawOf(_CurAvatarRotation);
    // Past the limit the rotation is rebuilt from the yaw alone: in the first stage, 32 degrees
    // plus a step of 3 ends at 33.
    if (std::abs(yaw) > limit) {
        yaw = std::copysign(limit, yaw);
        _CurAvatarRotation = engine::AngleAxis(yaw, engine::kUp);
    }
    Node& avatar = *_AvatarEx->node();
    avatar.setLocalRotation(_CurAvatarRotation);

    // Holds a value here, because StartYaw runs only after Pick has succeeded.
    Vec3 lookAt = _YawLookAtAvatarPosition.value();
    if (_YawRotationSecondStage) {
        // Runs from 0 at 33 degrees to 1 at 80: at 56.5 it is 0.5, which moves the aim 0.03
        // forward. The offset is in the avatar's own frame, so it is turned along with it.
        const float profile = engine::InverseLerp(kYawFirstStageMaxAngle, kYawMaxAngle, std::abs(yaw));
        lookAt = _CurAvatarRotation * (lookAt + profile * kYawLookAtFrontOffset) + avatar.localPosition();
    }
    if (_CurCamera)
        _CurCamera->node()->LookAt(lookAt);

    // The head tilts about an axis that has just turned.
    SetHeadPitch(_CurHeadPitchAngle);
    if (hasSettled(step))
        m_yaw.End();
}

void CosmeticCameraController::StepPitch(float deltaTime) {
    const float step = m_pitch.Step(deltaTime);
    SetHeadPitch(_CurHeadPitchAngle + step);
    if (hasSettled(step)) {
        m_pitch.End();
        // A tilt of 0.1 degrees or less is left as it is.
        _NeedResotrePitch = std::abs(_CurHeadPitchAngle) > 0.1f;
        _LastPitchStopTime = Time::time();
    }
}

// Needs an avatar, which its callers check. The clamped angle is what is stored, so a swipe past a
// limit builds up no excess and turning back works at once.
void CosmeticCameraController::SetHeadPitch(float angle) {
    _CurHeadPitchAngle = std::clamp(angle, kPitchDownMaxAngle, kPitchUpMaxAngle);
    if (const Handle<VNAnimator> animator = _AvatarEx->animator())
        animator->SetIKRotation(VNAnimator::IKGoal::Neck,
                                engine::AngleAxis(_CurHeadPitchAngle, -_AvatarEx->node()->right()));
}

void CosmeticCameraController::LevelHead() {
    _CurHeadPitchAngle = 0;
    if (_AvatarEx && _AvatarEx->animator())
        _AvatarEx->animator()->RemoveIKRotation(VNAnimator::IKGoal::Neck);
}

void CosmeticCameraController::StartHeadRestore() {
    if (std::abs(_CurHeadPitchAngle) <= 0.01f)
        return;
    const Handle<TweenRestorePitch> tween = engine::Tween::Get<TweenRestorePitch>(_AvatarEx->node(), kRestoreTime);
    tween->_Owner = weak_from_this();
    tween->from = _CurHeadPitchAngle;
    tween->to = 0;
    tween->EaseOutQuad();
}

void CosmeticCameraController::RestoreDefaultAvatarPosition(Action finishCallback) {
    // An earlier restore's callback may itself start one.
    while (finishCallback && m_restoreFinished)
        FinishRestore();
    // Without an avatar there is nothing to turn, but the callback still runs, so a caller waiting
    // for it can go on.
    if (!_AvatarEx) {
        if (finishCallback)
            finishCallback();
        return;
    }
    const Handle<Node> avatar = _AvatarEx->node();
    // Without a callback the position, rotation and scale are reset at once; with one, only the
    // rotation is eased.
    if (!finishCallback) {
        avatar->setLocalPosition(Vec3(0));
        avatar->setLocalRotation(engine::kNoRotation);
        avatar->setLocalScale(Vec3(1));
        return;
    }

    const Handle<TweenUpdate> tween = TweenUpdate::Add(GetMainCamera()->node(), kRestoreTime, 1)->From(0);
    tween->easing = TweenHelper::easing(EaseKind::Sine_EaseOut);
    tween->UpdateCallback = [avatar, start = avatar->localRotation()](float t) {
        if (avatar)
            avatar->setLocalRotation(engine::Lerp(start, engine::kNoRotation, t));
    };
    tween->AddCompletionHandler([weak = weak_from_this()](const auto&) {
        if (const auto self = weak.lock())
            self->FinishRestore();
    });
    m_restoreTween = tween;
    // Sets the final rotation itself, so a restore cut short by FinishRestore still ends facing
    // the front before the callback runs.
    m_restoreFinished = [avatar, callback = std::move(finishCallback)] {
        if (avatar)
            avatar->setLocalRotation(engine::kNoRotation);
        callback();
    };
}

// Reached both from the tween's completion and from early endings. Each member is emptied before
// use, so the callback runs once and may start a new restore without it being cleared here.
void CosmeticCameraController::FinishRestore() {
    if (const Handle<engine::Tween> tween = std::exchange(m_restoreTween, nullptr))
        tween->setEnabled(false);
    if (const Action finished = std::exchange(m_restoreFinished, nullptr))
        finished();
}
