/*
 * Puts a skinned mesh on a named child of the holder, reusing the child and its renderer when they
 * exist, so a repeated call refills the same renderer.
 */
#include "avatar/data/entities/MeshDataEntity.h"
#include "core/EngineHelper.h"
#include "engine/graphics/SkinnedMeshRenderer.h"

Handle<engine::SkinnedMeshRenderer>
EngineHelper::AddSkinnedMeshRender(const Handle<Node>& holderTransform, const std::string& meshGOName,
                                   ADE::MeshDataEntity& meshData, ADE::MeshDiffDataEntity* meshDiffData,
                                   std::span<const std::vector<std::int32_t>> triangles, const BoneMap* meshBoneMap) {
    Handle<Node> node = holderTransform->Find(meshGOName);
    if (!node)
        node = Node::Create(meshGOName, holderTransform);
    node->SetActive(true);

    const auto renderer = GetComponent<engine::SkinnedMeshRenderer>(node);
    // The fallback table starts at the holder itself, whose own name matches at once. Of two bones
    // with one name the first stays.
    if (meshBoneMap && !meshBoneMap->empty())
        meshData.SetToEngineMesh(renderer, *meshBoneMap, meshDiffData, triangles);
    else
        meshData.SetToEngineMesh(renderer, BuildBoneTable(holderTransform, holderTransform->name(), true), meshDiffData,
                                 triangles);
    return renderer;
}
