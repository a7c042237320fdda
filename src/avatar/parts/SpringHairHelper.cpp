/*
 * Adds motion to a mesh hair: colliders on the body's bones, an optional wind and an optional
 * spring manager. The base class's Build calls OnRendererAdded once the renderer exists, and the
 * parts are set up there from the hair data. Destroy takes them down in reverse dependence, the
 * manager first and the base's mesh and skeleton last.
 */
#include "avatar/parts/SpringHairHelper.h"

#include "avatar/AvatarEx.h"
#include "avatar/AvatarHelper.h"
#include "avatar/BoneHashNameHelper.h"
#include "document/entities/AvatarHairDataEntity.h"
#include "engine/scene/Node.h"
#include "hair/RandomWind.h"
#include "hair/SpringBone.h"
#include "hair/SpringCollidersData.h"
#include "hair/SpringManagerData.h"

namespace AModules {

Handle<engine::SkinnedMeshRenderer> SpringHairHelper::Initialize(const Ref<AvatarHairData>& hairData,
                                                                 const Handle<AvatarEx>& avatarEx,
                                                                 const Ref<ADE::MeshDataEntity>& headMesh,
                                                                 const Ref<ADE::MeshDiffDataEntity>& headMeshDiff) {
    if (!hairData || !avatarEx || !hairData->hasSpringMeshHair())
        return {};
    return Build(hairData, avatarEx, headMesh, headMeshDiff, "__SpringHair_");
}

void SpringHairHelper::OnRendererAdded(const BoneMap& meshBones) {
    const std::int32_t root = BoneHashNameHelper::boneHashNameTable()[BoneHashNameHelper::Hair];
    const BoneMap& bodyBones = avatar()->mainBoneMap();
    // The root is kept only if the hair brings its own; a style bound to the body's bones leaves
    // it null.
    if (const auto hair = meshBones.find(root); hair != meshBones.end() && !bodyBones.contains(root))
        _HairBone = hair->second;

    AutoSetupColliders(bodyBones);
    const Handle<Node> holder = avatar()->holderTransform();
    if (auto wind = hairData()->randomWindData()) {
        m_wind = holder->GetOrAddComponent<SpringDynamics::RandomWind>();
        m_wind->setWindBase(std::move(wind));
    }
    if (auto settings = hairData()->springManagerData()) {
        _SpringManager = SpringDynamics::SetupSpringBones(std::move(settings), holder, meshBones, bodyBones);
        // The wind acts on the manager's bones, so it can be given them only after the manager is
        // set up.
        if (m_wind)
            m_wind->springBones = _SpringManager->springBones();
    }
}

void SpringHairHelper::AutoSetupColliders(const BoneMap& bodyBones) {
    // Without a list the colliders stay empty, as Build has already run Destroy.
    if (const Ref<SpringDynamics::SpringCollidersData> list = AvatarHelper::GetHairColliderListData())
        _Colliders = list->SetupColliders(bodyBones);
}

void SpringHairHelper::Destroy() {
    // At once: a manager left to the end of the frame would step the bones that go below, and a build in this frame
    // would take it over.
    engine::DestroyImmediate(std::exchange(_SpringManager, {}));
    // The wind component itself stays on the holder, where a later build finds it again, so it
    // must let go of this hair's bones.
    if (m_wind)
        m_wind->springBones.emplace();
    m_wind = nullptr;
    _Colliders.clear();
    _HairBone = nullptr;
    // The base comes last because it detaches the skeleton and forgets the avatar.
    MeshHairHelper::Destroy();
}

} // namespace AModules
