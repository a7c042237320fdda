#pragma once

#include "avatar/parts/DecorationModel.h"
#include "avatar/parts/FollowingLayers.h"

/// Shows one decoration outside the decoration slots, as hair may be: its renderer, its own bones, and its clips on a
/// layer that follows the main one. Its owner holds the data's runtime reference, and calls Destroy.
class AvatarDecorationHelper {
public:
    /// The renderer and the layer are both named `animationLayerName`. None when there is nothing to show.
    Handle<engine::SkinnedMeshRenderer> Initialize(const Handle<AvatarEx>& avatarEx,
                                                   const Ref<AvatarDecorationData>& decorationData,
                                                   const std::string& animationLayerName);
    void Destroy();
    void AddToOITManager();

    const Handle<AvatarEx>& avatarEx() const { return _AvatarEx; }
    const BoneMap& mainBoneMap() const;
    const Handle<VNAnimator>& vnAnimator() const { return _VnAnimator; }
    /// One for each sub-mesh.
    const std::vector<Handle<engine::Material>>& materials() const { return m_model.materials(); }
    Ref<ADE::AvatarAnimationSetDataEntity> animationSet() const;

private:
    void AddAnimationLayer();

    bool _IsAddToOITManager = false;
    std::shared_ptr<AvatarDecorationData> _DecorationData;
    std::string _AnimationLayerName = "AdditiveSkin";
    Handle<AvatarEx> _AvatarEx;
    Handle<VNAnimator> _VnAnimator;
    DecorationModel m_model;
    FollowingLayers m_layer;
};
