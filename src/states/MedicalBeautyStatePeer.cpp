// The face-shape state in a joint edit: its two roles, and the takeovers of what a controlling peer sends.

#include "avatar/AvatarEx.h"
#include "document/AvatarData.h"
#include "document/entities/AvatarPrimaryDataEntity.h"
#include "document/entities/IDParameterTable.h"
#include "engine/graphics/Camera.h"
#include "engine/scene/Node.h"
#include "shaping/AvatarFaceShape.h"
#include "shaping/Shapers.h"
#include "states/AvatarCloudStation.h"
#include "states/IAppFramework.h"
#include "states/MedicalBeautyState.h"
#include "states/camera/IAvatarCameraController.h"
#include "states/camera/MedicalBeautyScopedRegionCameraController.h"
#include "states/tweens/TweenUpdate.h"

#include <algorithm>

namespace SdkApp {

using namespace AModules::AvatarFaceShape;

namespace {

constexpr float kShapeBlendSeconds = 0.8f;
constexpr float kGlideSeconds = 0.6f;

/// The rotation a glide has reached: normalised linear interpolation, along the shorter way.
Quat Nlerp(const Quat& from, Quat to, float t) {
    if (glm::dot(from, to) < 0)
        to = -to;
    return glm::normalize(from * (1 - t) + to * t);
}

} // namespace

void MedicalBeautyState::SetControlledByOther(std::string otherUserId) {
    // Controlling one peer while another takes control would send this side's edits to the newcomer.
    if (IsAnotherPeer(otherUserId) && _IsControllingOther) {
        Log::Warning("MedicalBeautyState: the control of '{}' ends, since '{}' now edits this avatar", _OtherUserId,
                     otherUserId);
        SetBroadcastToOther(false);
    }
    _OtherUserId = std::move(otherUserId);
    _IsControlledByOther = !_OtherUserId.empty();
    if (!_IsControlledByOther)
        return;
    setEnableScopedRegionCameraController(false);
    if (const auto framework = IAppFramework::running())
        if (const auto controller = framework->cameraController())
            controller->Stop();
}

void MedicalBeautyState::SetControllingOther(std::string otherUserId) {
    // The control of this side was granted to the old peer; the new one must ask for it, and the host be told.
    if (IsAnotherPeer(otherUserId) && _IsControlledByOther) {
        Log::Warning("MedicalBeautyState: '{}' no longer edits this avatar, since this side now edits that of '{}'",
                     _OtherUserId, otherUserId);
        _IsControlledByOther = false;
    }
    _OtherUserId = std::move(otherUserId);
    SetBroadcastToOther(!_OtherUserId.empty());
}

bool MedicalBeautyState::IsAnotherPeer(const std::string& otherUserId) const {
    return !otherUserId.empty() && !_OtherUserId.empty() && otherUserId != _OtherUserId;
}

void MedicalBeautyState::SetBroadcastToOther(bool controlling) {
    _IsControllingOther = controlling;
    if (_ScopedRegionCameraController)
        _ScopedRegionCameraController->setIsBroadcastToOther(controlling);
}

void MedicalBeautyState::BroadcastShapeToPeer() {
    if (_IsControllingOther)
        AvatarCloudStation::instance().Broadcast_ShapeParams(_OtherUserId, true);
}

void MedicalBeautyState::BroadcastPlacementToPeer() {
    if (_IsControllingOther)
        AvatarCloudStation::instance().Req_BroadcastMessage_CameraAndAvatarXForm(_Avatar, GetMainCamera());
}

void MedicalBeautyState::StopShapeBlend() {
    if (const Handle<TweenUpdate1> blend = _ShapeBlend.As<TweenUpdate1>()) {
        blend->setEnabled(false);
        blend->UpdateCallback = nullptr;
    }
    _ShapeBlend = {};
}

void MedicalBeautyState::SyncFaceShapeWithPeer(const Ref<ADE::IDParameterTable>& peer, bool isDiscrete) {
    if (!_IsControlledByOther || !isBuilt() || !_Avatar->avatarData() || !peer)
        return;
    bool eyebrowChanged = true;
    bool eyelidChanged = true;
    bool hairRefit = true;
    if (_LastTargetShapeParams) {
        eyebrowChanged = CheckNeedUpdateEyebrow(*_LastTargetShapeParams, *peer);
        eyelidChanged = CheckNeedUpdateEyelid(*_LastTargetShapeParams, *peer);
        hairRefit = CheckNeedUpdateHairMesh(*_LastTargetShapeParams, *peer);
    }
    if (eyebrowChanged)
        SetEyebrowParam(peer->GetByteParam(ParamKey_EyebrowType), peer->GetByteParam(ParamKey_EyebrowDensity), {});
    if (eyelidChanged)
        SetEyelidTypeParam(peer->GetByteParam(ParamKey_EyelidType));
    // The setters poll nothing, but an eyebrow that is already loaded may run its callback at once.
    if (!isBuilt())
        return;
    _LastTargetShapeParams = peer;

    if (isDiscrete) {
        // A blend still running would carry the shape back towards its own target.
        StopShapeBlend();
        _ShapeParams->CopyFrom(*peer);
        UpdateMesh(hairRefit);
        return;
    }
    if (!_BlendStartShapeParams)
        _BlendStartShapeParams = MakeRef<ADE::IDParameterTable>();
    _BlendStartShapeParams->CopyFrom(*_ShapeParams);
    const Handle<TweenUpdate1> blend = TweenUpdate1::Add(_Avatar->node(), kShapeBlendSeconds, 1)->From(0);
    const std::weak_ptr<MedicalBeautyState> owner = self();
    blend->UpdateCallback = [owner, hairRefit](float t) {
        // Runs on later frames: the state may have closed, or the avatar gone, in between.
        const auto state = owner.lock();
        if (!state || !state->isBuilt() || !state->_LastTargetShapeParams || !state->_BlendStartShapeParams)
            return;
        state->_BlendShape->MixShapeParameters(*state->_BlendStartShapeParams, *state->_LastTargetShapeParams, t);
        state->_ControlVertexShape->MixShapeParameters(*state->_BlendStartShapeParams, *state->_LastTargetShapeParams,
                                                       t);
        state->UpdateMesh(hairRefit);
    };
    _ShapeBlend = blend;
}

void MedicalBeautyState::SyncPrimaryDataWithPeer(const ADE::AvatarPrimaryDataEntity& primaryData, bool /*isDiscrete*/) {
    if (!_IsControlledByOther || !isBuilt() || !_Avatar->avatarData())
        return;
    const Ref<ADE::AvatarPrimaryDataEntity> own = _Avatar->avatarData()->primaryData();
    if (!own)
        return;
    // The copy keeps the document's own face-shape table, which the shapers are bound to.
    own->CopyFrom(primaryData);
    UpdateHairLineMesh(false);
}

void MedicalBeautyState::SyncCameraXFormWithPeer(Vec3 pos, Quat rot, float fieldOfView, float nearClipPlane,
                                                 float farClipPlane) {
    const Handle<engine::Camera> camera = GetMainCamera();
    if (!_IsControlledByOther || !isBuilt() || !_Avatar->avatarData() || !camera)
        return;
    // The placement is the camera's in the scene, whatever rig the clip player moves above it.
    const Node& eye = *camera->node();
    const Vec3 fromPosition = eye.position();
    const Quat fromRotation = eye.rotation();
    const Vec3 fromLens(camera->fieldOfView(), camera->nearClipPlane(), camera->farClipPlane());
    const Vec3 toLens(fieldOfView, nearClipPlane, farClipPlane);
    // The camera is held weakly: the next state or a rebuild of the scene may have replaced it.
    const auto place = [camera, fromPosition, fromRotation, fromLens, pos, rot, toLens](float value) {
        if (!camera)
            return;
        const float t = std::clamp(value, 0.0f, 1.0f);
        camera->node()->setPosition(glm::mix(fromPosition, pos, t));
        camera->node()->setRotation(Nlerp(fromRotation, rot, t));
        const Vec3 lens = glm::mix(fromLens, toLens, t);
        camera->setFieldOfView(lens.x);
        camera->setNearClipPlane(lens.y);
        camera->setFarClipPlane(lens.z);
    };
    // The eyelid's fade shares this kind of tween: a glide that it cuts short ends where it was going, and one that a
    // new placement replaces starts again from where it is.
    m_restartingCameraGlide = true;
    const Handle<TweenUpdate2> glide = TweenUpdate2::Add(_Avatar->node(), kGlideSeconds, 1)->From(0);
    m_restartingCameraGlide = false;
    const std::weak_ptr<MedicalBeautyState> owner = self();
    glide->UpdateCallback = place;
    glide->AddInterruptionHandler([owner, place](const Handle<engine::Tween>&) {
        const auto state = owner.lock();
        if (!state || !state->m_restartingCameraGlide)
            place(1);
    });
}

void MedicalBeautyState::SyncAvatarXFormWithPeer(Vec3 pos, Quat rot, Vec3 scale) {
    if (!_IsControlledByOther || !isBuilt() || !_Avatar->avatarData())
        return;
    const Handle<Node> placed = _Avatar->node();
    const Vec3 fromPosition = placed->localPosition();
    const Quat fromRotation = placed->localRotation();
    const Vec3 fromScale = placed->localScale();
    const Handle<TweenUpdate3> glide = TweenUpdate3::Add(placed, kGlideSeconds, 1)->From(0);
    glide->UpdateCallback = [placed, fromPosition, fromRotation, fromScale, pos, rot, scale](float value) {
        if (!placed)
            return;
        const float t = std::clamp(value, 0.0f, 1.0f);
        placed->setLocalPosition(glm::mix(fromPosition, pos, t));
        placed->setLocalRotation(Nlerp(fromRotation, rot, t));
        placed->setLocalScale(glm::mix(fromScale, scale, t));
    };
}

} // namespace SdkApp
