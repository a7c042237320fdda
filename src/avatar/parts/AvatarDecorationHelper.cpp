/*
 * Puts a decoration on an avatar and takes it off again. Initialize first tears down what was
 * shown, then stores the avatar and data, lets the model make the renderer and adds the animation
 * layer. Joining the OIT manager is a separate step for the caller, since it needs the renderer.
 * Destroy undoes all of this and clears the handles, so the same object can be initialised again.
 */
#include "avatar/parts/AvatarDecorationHelper.h"

#include "avatar/AvatarEx.h"
#include "avatar/animation/VNAnimator.h"
#include "document/entities/AvatarDecorationDataEntity.h"
#include "engine/base/NameHash.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "render/OITManager.h"

Handle<engine::SkinnedMeshRenderer> AvatarDecorationHelper::Initialize(const Handle<AvatarEx>& avatarEx,
                                                                       const Ref<AvatarDecorationData>& decorationData,
                                                                       const std::string& animationLayerName) {
    // Comes before the null test, so a call with no data or no avatar still clears the earlier
    // decoration.
    Destroy();
    if (!decorationData || !avatarEx)
        return {};
    _AvatarEx = avatarEx;
    _DecorationData = decorationData.shared();
    _AnimationLayerName = animationLayerName;
    _VnAnimator = avatarEx->animator();
    if (!decorationData->meshData())
        return {};

    m_model.Show(avatarEx, *decorationData, _AnimationLayerName);
    AddAnimationLayer();
    return m_model.renderer();
}

void AvatarDecorationHelper::AddAnimationLayer() {
    const Ref<ADE::AvatarAnimationSetDataEntity> clipSet = animationSet();
    if (!clipSet || !_VnAnimator || !_VnAnimator->runtimeAnimatorController())
        return;
    const FollowingLayers::LayerPtr layer = m_layer.Require(_VnAnimator, _AnimationLayerName);
    FollowingLayers::SetClips(*layer, *clipSet);

    // Joins the main layer part way: with the body 0.4 through a state, this layer starts its
    // state of the same name at 0.4.
    const VNAnimatorStateMachine& main = *_VnAnimator->GetLayer(0)->stateMachine;
    if (const VNAnimatorStateMachine::StatePtr& state = main.GetCurrState()) {
        _VnAnimator->Play(engine::NameHash(state->name), *layer, main.GetCurrStateNormalizedTime(),
                          main.transitionTime());
    }
}

void AvatarDecorationHelper::Destroy() {
    m_layer.Remove();
    // Has to precede the model's removal, because the node is reached through the renderer. The
    // exchange clears the flag as it reads it, so a second Destroy does not unregister twice.
    if (std::exchange(_IsAddToOITManager, false) && m_model.renderer())
        OITManager::RemoveGameObject(m_model.renderer()->node());
    m_model.Remove();
    if (_AvatarEx)
        _AvatarEx->avatarAOMaker().setSourceDirty();
    _DecorationData = nullptr;
    _AvatarEx = nullptr;
    _VnAnimator = nullptr;
}

void AvatarDecorationHelper::AddToOITManager() {
    // The flag keeps the manager's answer, so a refused node can be offered again and only an
    // accepted one is removed later.
    if (!_IsAddToOITManager && m_model.renderer())
        _IsAddToOITManager = OITManager::TryAddTransparentGameObject(m_model.renderer()->node());
}

const BoneMap& AvatarDecorationHelper::mainBoneMap() const {
    // Needs an avatar, so it may be called only between a successful Initialize and Destroy.
    return _AvatarEx->mainBoneMap();
}

Ref<ADE::AvatarAnimationSetDataEntity> AvatarDecorationHelper::animationSet() const {
    return _DecorationData ? _DecorationData->clipSet() : nullptr;
}
