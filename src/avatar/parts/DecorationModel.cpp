/*
 * Puts a decoration's bones, mesh and materials into the scene and takes them out again. Show
 * stores what it creates in members step by step, which lets Remove clear up after a failure half
 * way.
 */
#include "avatar/parts/DecorationModel.h"

#include "avatar/AvatarEx.h"
#include "document/entities/AvatarDecorationDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/scene/Node.h"

void DecorationModel::Show(const Handle<AvatarEx>& avatar, const AvatarDecorationData& decoration,
                           const std::string& name) {
    m_skeleton.Attach(avatar, decoration.skeletonData());
    m_renderer = avatar->AddSkinnedMeshRender(name, *decoration.meshData(), nullptr, {}, &m_skeleton.boneMap());
    m_mesh = m_renderer->sharedMesh();

    const MaterialArrayData& group = Require(decoration.materialDatas(), "The decoration's material group");
    const int subMeshCount = m_renderer->sharedMesh()->subMeshCount();
    // With three sub-meshes and three materials each gets its own. With three and two, all three
    // get separate instances of material 0.
    for (int i = 0; i < subMeshCount; ++i)
        m_materials.push_back(group.CreateInstance(subMeshCount == group.Length() ? i : 0));
    m_renderer->setSharedMaterials(m_materials);
    avatar->avatarAOMaker().setSourceDirty();
}

void DecorationModel::Remove() {
    // The renderer's node goes first, so that it does not outlive the mesh and materials it draws
    // with.
    if (const auto renderer = std::exchange(m_renderer, nullptr))
        engine::DestroyImmediate(renderer->node());
    engine::DestroyImmediate(m_mesh);
    for (const Handle<engine::Material>& material : std::exchange(m_materials, {}))
        engine::DestroyImmediate(material);
    m_skeleton.Detach();
}
