/*
 * Moves a camera between poses read from a clip table. PlayCameraSimpleTransition and
 * TransitionCameraForAnimationClip put the target into m_move, and SetCurrentState adds the
 * current pose, takes the controller's lock and stores the callback. LateUpdate then writes an
 * eased pose until the move ends, when SetCurrentState(None) gives up the lock and runs the
 * callback. Separately, Update rescales the main camera's distance when the screen size changes.
 * End poses are fitted to the avatar by UpdateAvatarBodyHeightInfo and then
 * GetAdjustedPositionByAdjustedBody, in that order, because the second reads members the first
 * sets.
 */
#include "states/camera/CameraAnimationAdjuster.h"

#include "avatar/AvatarRig.h"
#include "core/JsonValueUtil.h"
#include "engine/base/Time.h"
#include "engine/graphics/Camera.h"
#include "engine/platform/Resources.h"
#include "engine/scene/Node.h"
#include "render/PlatformRenderDriver.h"
#include "shaping/HeelGrades.h"

#include <nlohmann/json.hpp>

using engine::Lerp;

namespace {

// A simple transition over this distance takes the whole of transitionDuration.
constexpr float kFullTransitionDistance = 8;
/// A pose further than this from the avatar shows the whole body.
constexpr float kFarViewDistance = 4;
constexpr float kPreAnimationClipDuration = 0.5f;
// Seconds for which the pose is held, and the controller stays locked, after the easing has ended.
constexpr float kPreAnimationClipHold = 0.4f;

// A grade the query does not know counts as height 0.
float HeelHeight(int grade) {
    return HeelHeightQuery::instance().Query(fmt::format("H{}", grade)).value_or(0);
}

void Call(const Action& callback) {
    if (callback)
        callback();
}

} // namespace

// On an upright 1080 by 2340 screen this is 2.167 / 1.778, about 1.22, so the camera stands 22%
// further back.
float CameraDistanceFactor(Vec2 screenSize) {
    return screenSize.y > screenSize.x ? screenSize.y / screenSize.x / (16.0f / 9)
                                       : screenSize.x / screenSize.y / (9.0f / 16);
}

CameraAnimationAdjuster::ClipInfo CameraAnimationAdjuster::ClipInfo::FromJson(const Json& row) {
    using namespace JsonValueUtil;
    // The end pose is read first because it supplies the defaults for a missing start pose and
    // field of view.
    ClipInfo clip{GetString(row, "clipName")};
    clip.endPosition = GetVector3(row, "endPosition");
    clip.endLookAtPosition = GetVector3(row, "endLookAtPosition");
    clip.endFOV = GetFloat(row, "endFOV", clip.endFOV);
    clip.endRotation = engine::LookRotation(clip.endLookAtPosition - clip.endPosition);

    const bool hasStart = row.contains("startPosition");
    clip.startPosition = hasStart ? GetVector3(row, "startPosition") : clip.endPosition;
    clip.startLookAtPosition = hasStart ? GetVector3(row, "startLookAtPosition") : clip.endLookAtPosition;
    clip.startFOV = GetFloat(row, "startFOV", clip.endFOV);
    clip.startRotation = engine::LookRotation(clip.startLookAtPosition - clip.startPosition);
    return clip;
}

// Replaces the whole table, so pointers got earlier from FindClipAdjustInfo become invalid. A move
// under way is unaffected, since m_move holds copies.
void CameraAnimationAdjuster::LoadClips(std::string_view resourceName) {
    clipAdjustInfos.clear();
    const Json table = JsonValueUtil::Parse(engine::Resources::LoadText(resourceName).value_or(""));
    for (const Json& row : JsonValueUtil::GetList(table, "clipAdjustInfos"))
        clipAdjustInfos.push_back(ClipInfo::FromJson(row));
}

const CameraAnimationAdjuster::ClipInfo* CameraAnimationAdjuster::FindClipAdjustInfo(std::string_view clipName) const {
    const auto clip = std::ranges::find(clipAdjustInfos, clipName, &ClipInfo::clipName);
    return clip == clipAdjustInfos.end() ? nullptr : &*clip;
}

void CameraAnimationAdjuster::Start() {
    if (!targetCamera)
        targetCamera = node()->GetComponent<engine::Camera>();
    if (!targetCamera)
        targetCamera = GetMainCamera();
}

Node& CameraAnimationAdjuster::moved() const {
    return *(targetCamera ? targetCamera->node() : node());
}

void CameraAnimationAdjuster::SetCurrentState(OperationState state, Action stateFinishCallback) {
    // The old lock is released through the handle kept when it was taken, so the counts stay
    // balanced even if cameraController has been replaced since.
    if (const auto locked = std::exchange(m_lockedController, {}).lock())
        locked->DecLockCount();
    _CurState = state;
    _CurStateTime = 0;
    if (state != OperationState::AnimationClip && cameraAnimator)
        cameraAnimator->setEnabled(false);

    if (state != OperationState::None) {
        m_lockedController = cameraController;
        if (const auto locked = m_lockedController.lock())
            locked->IncLockCount();
        // Overwrites any start pose copied from the clip, so that a move begins where the camera
        // stands and does not jump.
        m_move.startPosition = moved().localPosition();
        m_move.startRotation = moved().localRotation();
    }
    // This comes last because the old callback may start another move: by then the state is
    // complete and the new callback is stored, so nothing here overwrites what that move sets.
    Call(std::exchange(_StateFinishedCallback, std::move(stateFinishCallback)));
}

bool CameraAnimationAdjuster::PlayCameraSimpleTransition(std::string_view clipName, Vec3 lookAtOrigin,
                                                         bool adjustLookAtOriginInPlane, bool isTargetToFarCamera,
                                                         Action finishedCallback) {
    if (_CurState != OperationState::None || !targetCamera) {
        Call(finishedCallback);
        Log::Error("PlayCameraAnimation 只能在相机动画完成后,以及过渡完成后调用!");
        return false;
    }
    const ClipInfo* clip = FindClipAdjustInfo(clipName);
    if (!clip) {
        Call(finishedCallback);
        return false;
    }

    m_move = *clip;
    // The clip gives only the end of this move. The field of view and aim start from live values
    // here, and SetCurrentState fills in the start position.
    m_move.startFOV = targetCamera->fieldOfView();
    m_move.startLookAtPosition =
        adjustLookAtOriginInPlane ? GetCameraLookAtPosition(moved(), lookAtOrigin) : lookAtOrigin;
    UpdateAvatarBodyHeightInfo(isTargetToFarCamera);
    GetAdjustedPositionByAdjustedBody(m_move.endPosition, m_move.endLookAtPosition);
    SetCurrentState(OperationState::SimpleTransition, std::move(finishedCallback));
    // Must follow SetCurrentState, which sets the start position measured here. With
    // transitionDuration 1, a move of 4 takes Lerp(0.3, 1, 0.5) = 0.65 seconds, and a move of no
    // length still takes 0.3.
    _TransitionDuration =
        transitionDuration *
        Lerp(0.3f, 1.0f, glm::distance(m_move.startPosition, m_move.endPosition) / kFullTransitionDistance);
    return true;
}

void CameraAnimationAdjuster::TransitionCameraForAnimationClip(std::string_view clipName, Action callback) {
    // Ending the earlier move runs its callback now, before the clip is looked up.
    if (_CurState != OperationState::None)
        SetCurrentState(OperationState::None);
    const ClipInfo* clip = FindClipAdjustInfo(clipName);
    // An unknown clip, or a camera already within 0.2 of the start, runs the callback at once and
    // takes no lock.
    if (!clip || glm::distance(moved().localPosition(), clip->startPosition) <= 0.2f)
        return Call(callback);

    m_move.endPosition = clip->startPosition;
    m_move.endRotation = clip->startRotation;
    _TransitionDuration = kPreAnimationClipDuration;
    SetCurrentState(OperationState::PreAnimationClip, std::move(callback));
}

void CameraAnimationAdjuster::SetCameraTransitionTargetPosition(std::string_view clipName) {
    const ClipInfo* clip = FindClipAdjustInfo(clipName);
    if (!clip)
        return;
    Vec3 lookFrom = clip->endPosition;
    Vec3 lookAt = clip->endLookAtPosition;
    const Handle<AvatarRig> avatar = mainAvatar();
    const Vec3 offset = lookFrom - (avatar ? avatar->node()->position() : Vec3(0));
    // Only the horizontal distance decides: an offset of (3, 1.5, 3) gives about 4.24 and counts
    // as far, whatever the height.
    UpdateAvatarBodyHeightInfo(std::hypot(offset.x, offset.z) > kFarViewDistance);
    GetAdjustedPositionByAdjustedBody(lookFrom, lookAt);
    moved().setLocalPosition(lookFrom);
    moved().setLocalRotation(engine::LookRotation(lookAt - lookFrom));
}

void CameraAnimationAdjuster::LateUpdate() {
    _CurStateTime += engine::Time::deltaTime();
    if (_CurState == OperationState::SimpleTransition)
        UpdateSimpleTransition();
    else if (_CurState == OperationState::PreAnimationClip)
        UpdatePreAnimationClipTransition();
}

// Past the end the answer is exactly 1, so the easing function never gets a time beyond its
// duration, nor a duration of zero.
float CameraAnimationAdjuster::easedProgress() const {
    return _CurStateTime >= _TransitionDuration
               ? 1
               : TweenHelper::easing(transitionEasing)(_CurStateTime, 0, 1, _TransitionDuration);
}

void CameraAnimationAdjuster::UpdateSimpleTransition() {
    const float progress = easedProgress();
    _LastLookAtPosition = Lerp(m_move.startLookAtPosition, m_move.endLookAtPosition, progress);
    // The position is set before LookAt, which works out the rotation from where the node stands.
    moved().setLocalPosition(Lerp(m_move.startPosition, m_move.endPosition, progress));
    moved().LookAt(_LastLookAtPosition);
    if (targetCamera)
        targetCamera->setFieldOfView(Lerp(m_move.startFOV, m_move.endFOV, progress));
    // The default sine easing passes this threshold at about 99.1% of the duration, so the move
    // ends slightly early. The pose is written first, so the callback finds the camera in place.
    if (progress > 0.9999f)
        SetCurrentState(OperationState::None);
}

void CameraAnimationAdjuster::UpdatePreAnimationClipTransition() {
    const float progress = easedProgress();
    moved().setLocalPosition(Lerp(m_move.startPosition, m_move.endPosition, progress));
    moved().setLocalRotation(Lerp(m_move.startRotation, m_move.endRotation, progress));
    // With 0.5 seconds of easing and 0.4 of holding, the state ends after 0.9 seconds. During the
    // hold progress is 1 and the end pose is rewritten each frame.
    if (_CurStateTime - _TransitionDuration > kPreAnimationClipHold)
        SetCurrentState(OperationState::None);
}

Vec3 CameraAnimationAdjuster::GetCameraLookAtPosition(const Node& cameraTrans, Vec3 lookAtOrigin) {
    return PickViewPlane(cameraTrans, lookAtOrigin).value_or(Vec3(0));
}

void CameraAnimationAdjuster::UpdateAvatarBodyHeightInfo(bool isCameraAtFarthestPosition) {
    _IsCameraAtFarthestPosition = isCameraAtFarthestPosition;
    // These are the neutral values, 1 for scaling and 0 for raising, so without an avatar or body
    // form the pose stays as the clip has it.
    _AdjustFactor = isCameraAtFarthestPosition ? 1 : 0;
    const Handle<AvatarRig> avatar = mainAvatar();
    const std::shared_ptr<AvatarBodilyFormParam> form = avatar ? avatar->bodilyFormParam() : nullptr;
    if (!form)
        return;

    _Adjuster.initAdjuster(avatar);
    _Adjuster.setParamAccomplished(*form);
    // The height difference is scaled by 0.001: a view height 50 above the standard gives 0.05.
    const float taller =
        (_Adjuster.getViewHeight() - static_cast<float>(BodilyFormConfig::instant().m_standard_data.m_height)) * 0.001f;
    // A far view uses fixed steps that depend only on the sign. A near view uses the difference
    // itself, plus the heel's height relative to grade 100.
    if (isCameraAtFarthestPosition)
        _AdjustFactor = taller > 0 ? 1.03f : taller < 0 ? 0.98f : 1;
    else
        _AdjustFactor = taller + HeelHeight(avatar->bodyTraits().heelGrade) - HeelHeight(100);
}

void CameraAnimationAdjuster::GetAdjustedPositionByAdjustedBody(Vec3& lookFromPosition, Vec3& lookAtPosition) const {
    // Both points get the same change, so the viewing direction is kept. A far factor of 1.03
    // takes a depth of 5 to 5.15, while a near one of 0.05 takes a height of 1.5 to 1.55.
    for (Vec3* point : {&lookFromPosition, &lookAtPosition})
        *point = _IsCameraAtFarthestPosition ? *point * _AdjustFactor : *point + engine::kUp * _AdjustFactor;
}

void CameraAnimationAdjuster::AdjustCameraPose() {
    const Handle<engine::Camera> camera = GetMainCamera();
    if (!camera)
        return;
    const glm::ivec2 size(camera->pixelWidth(), camera->pixelHeight());
    // Writing only on a change of size leaves moves undisturbed in other frames. The stored size
    // starts at -1, so the first frame with a camera always passes.
    if (std::exchange(m_screenSize, size) == size)
        return;
    // Kept from the first fit and scaled afresh each time; scaling the current position would
    // compound the factors with every resize.
    if (!mLocalPosition)
        mLocalPosition = camera->node()->localPosition();
    camera->node()->setLocalPosition(*mLocalPosition * Vec3(1, 1, CameraDistanceFactor(size)));
}

Handle<CameraAnimationAdjuster> SceneCameraAdjuster() {
    const Handle<PlatformRenderDriver> driver = PlatformRenderDriver::instance();
    return driver ? driver->node()->GetComponent<CameraAnimationAdjuster>() : nullptr;
}
