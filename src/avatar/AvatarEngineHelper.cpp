/*
 * Puts avatar meshes on nodes below a holder and starts states on an avatar's animator. Neither
 * function keeps anything between calls; what they change is held by the nodes and the animator.
 */
#include "avatar/AvatarEngineHelper.h"

#include "avatar/animation/VNAnimator.h"
#include "core/EngineHelper.h"
#include "document/entities/MeshDataEntity.h"
#include "engine/base/NameHash.h"
#include "engine/graphics/SkinnedMeshRenderer.h"

namespace EngineHelper {

namespace {

constexpr float kCrossfadeSeconds = 0.3f;

} // namespace

Handle<engine::SkinnedMeshRenderer> AddSkinnedMeshRender(const Handle<Node>& holderTransform,
                                                         const std::string& meshGOName, ADE::MeshDataEntity& meshData,
                                                         ADE::MeshDiffDataEntity* meshDiffData,
                                                         std::span<const std::vector<std::int32_t>> triangles,
                                                         const BoneMap* meshBoneMap) {
    // Looking first makes a repeated call with the same name reuse the node instead of adding a
    // second one, and SetActive shows it again if it was hidden.
    Handle<Node> node = holderTransform->Find(meshGOName);
    if (!node)
        node = Node::Create(meshGOName, holderTransform);
    node->SetActive(true);

    const auto renderer = GetComponent<engine::SkinnedMeshRenderer>(node);
    if (meshBoneMap && !meshBoneMap->empty())
        meshData.SetToEngineMesh(renderer, *meshBoneMap, meshDiffData, triangles);
    else
        meshData.SetToEngineMesh(renderer, BuildBoneTable(holderTransform, holderTransform->name(), true), meshDiffData,
                                 triangles);
    return renderer;
}

bool PlayAnimation(const Handle<VNAnimator>& animator, std::string_view animName, bool hintLoop) {
    if (!animator || !animator->runtimeAnimatorController())
        return false;
    // Without `hintLoop` a state that is already playing starts again from its beginning. With it,
    // a matching name hash leaves the state running, and the result is still true.
    if (!hintLoop || animator->GetCurrentAnimatorStateInfo(0).shortNameHash != engine::NameHash(animName))
        animator->Play(animName, 0, 0, kCrossfadeSeconds);
    return true;
}

} // namespace EngineHelper
