#pragma once

#include "avatar/parts/MeshHairHelper.h"

class VNCollider;

namespace SpringDynamics {
class RandomWind;
class SpringManager;
} // namespace SpringDynamics

namespace AModules {

/// A hair style whose bones swing on springs, blown by its wind and kept out of the body by colliders on the body's
/// bones. The colliders and the wind component stay on the avatar for the next style; Destroy stops the springs at
/// once and leaves the wind nothing to blow on.
class SpringHairHelper final : public MeshHairHelper {
public:
    /// None, leaving the last build as it was, for data without spring mesh hair.
    Handle<engine::SkinnedMeshRenderer> Initialize(const Ref<AvatarHairData>& hairData,
                                                   const Handle<AvatarEx>& avatarEx,
                                                   const Ref<ADE::MeshDataEntity>& headMesh,
                                                   const Ref<ADE::MeshDiffDataEntity>& headMeshDiff);
    void Destroy() override;
    /// Puts the shared hair colliders on the body's bones.
    void AutoSetupColliders(const BoneMap& bodyBones);

    const Handle<SpringDynamics::SpringManager>& springManager() const { return _SpringManager; }
    /// The root of the style's bones, when this build made it.
    const Handle<Node>& hairBone() const { return _HairBone; }

private:
    void OnRendererAdded(const BoneMap& meshBones) override;

    Handle<Node> _HairBone;
    Handle<SpringDynamics::SpringManager> _SpringManager;
    std::vector<Handle<VNCollider>> _Colliders;
    Handle<SpringDynamics::RandomWind> m_wind;
};

} // namespace AModules
