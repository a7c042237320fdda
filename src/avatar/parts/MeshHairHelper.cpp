/*
 * Builds the renderer of a mesh hair, refits its vertices while the face is edited, and tears it
 * all down again. Build and edits share one path: a shape writes its result into the mesh diff,
 * from which the renderer's vertices come. Build creates that diff before any shape, and the
 * skeleton before the renderer that binds to its bones. Destroy returns every member to its empty
 * state, which is also how Build begins.
 */
#include "avatar/parts/MeshHairHelper.h"

#include "avatar/AvatarEx.h"
#include "avatar/BoneHashNameHelper.h"
#include "document/AvatarData.h"
#include "document/entities/AvatarHairDataEntity.h"
#include "document/entities/AvatarPrimaryDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "document/entities/MeshHairDataEntity.h"
#include "document/entities/SkeletonDataEntity.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/scene/Node.h"
#include "render/OITManager.h"
#include "shaping/Shapers.h"

namespace AModules {

using ADE::MeshDataEntity;
using ADE::MeshDiffDataEntity;

Handle<engine::SkinnedMeshRenderer> MeshHairHelper::Build(const Ref<AvatarHairData>& hairData,
                                                          const Handle<AvatarEx>& avatarEx,
                                                          const Ref<MeshDataEntity>& headMesh,
                                                          const Ref<MeshDiffDataEntity>& headMeshDiff,
                                                          const std::string& rendererName) {
    // The call is virtual, so a derived helper's own parts are torn down too, while the avatar is
    // still known.
    Destroy();
    if (!hairData || !avatarEx)
        return {};
    const Ref<ADE::MeshHairDataEntity> meshHair = hairData->meshHairData();
    const Ref<MaterialArrayData>& group = hairData->materialDatas();
    if (!meshHair || !meshHair->baseMeshData() || !group || group->Length() == 0)
        return {};
    _AvatarEx = avatarEx;
    _HairData = hairData;

    if (const Ref<ADE::SkeletonDataEntity> skeleton = hairData->skeletonData())
        m_skeleton.AttachUnder(avatarEx, *skeleton,
                               BoneHashNameHelper::boneHashNameTable()[BoneHashNameHelper::HeadLine]);
    _CurHairMeshDiffData = MakeRef<MeshDiffDataEntity>();
    // This shape is temporary; its result stays in the diff, which must be filled before the
    // renderer is made from it.
    Fit(*CreateShape(), headMesh, headMeshDiff);
    _AddedSkinMeshRenderer = avatarEx->AddSkinnedMeshRender(rendererName, *meshHair->baseMeshData(),
                                                            _CurHairMeshDiffData.get(), {}, &m_skeleton.boneMap());
    // A style without bones of its own is bound to the avatar's main ones.
    OnRendererAdded(m_skeleton.boneMap().empty() ? avatarEx->mainBoneMap() : m_skeleton.boneMap());

    for (int subMesh = 0; subMesh < _AddedSkinMeshRenderer->sharedMesh()->subMeshCount(); ++subMesh) {
        // Sub-meshes beyond the last material take the first: with three sub-meshes and two
        // materials, the indices are 0, 1, 0.
        const Ref<MaterialData>& material = group->Item(subMesh < group->Length() ? subMesh : 0);
        _Materials.push_back(material ? material->runtimeMaterial() : nullptr);
    }
    _AddedSkinMeshRenderer->setSharedMaterials(_Materials);
    avatarEx->avatarAOMaker().setSourceDirty();
    return _AddedSkinMeshRenderer;
}

Ref<MeshHairShape> MeshHairHelper::CreateShape() const {
    auto shape = MakeRef<MeshHairShape>();
    shape->Initialize(*_HairData->meshHairData(), *_CurHairMeshDiffData);
    return shape;
}

void MeshHairHelper::Fit(MeshHairShape& shape, const Ref<MeshDataEntity>& headMesh,
                         const Ref<MeshDiffDataEntity>& headMeshDiff) const {
    // The head comes first, then the document's values; without both head meshes only the second
    // step runs.
    if (headMesh && headMeshDiff)
        shape.UpdateShapeMeshWithHeadMesh(*headMesh, *headMeshDiff);
    shape.UpdateMesh(*_AvatarEx->avatarData()->primaryData());
    _CurHairMeshDiffData->UpdateFromNative();
}

void MeshHairHelper::EditUpdateHairLineMesh(bool headMeshChanged, const Ref<MeshDataEntity>& headMesh,
                                            const Ref<MeshDiffDataEntity>& headMeshDiff) {
    if (!_AddedSkinMeshRenderer)
        return;
    // A new edit shape has not seen the head yet, so its first fit needs it even if the head is
    // unchanged. Afterwards the kept shape is reused, and passing null below skips the head step.
    const bool needsHead = headMeshChanged || !_EditMeshHairShape;
    if (!_EditMeshHairShape)
        _EditMeshHairShape = CreateShape();
    Fit(*_EditMeshHairShape, needsHead ? headMesh : nullptr, headMeshDiff);

    // The fit has no result for a style that the native library refuses.
    if (const auto vertices = _CurHairMeshDiffData->vertices(); !vertices.empty())
        _AddedSkinMeshRenderer->sharedMesh()->setVertices(vertices.vector());
}

void MeshHairHelper::AddToOITManager() {
    // The flag takes the manager's answer, so a refused attempt can be repeated and an accepted
    // one is not made twice.
    if (!_IsAddToOITManager && _AddedSkinMeshRenderer)
        _IsAddToOITManager = OITManager::TryAddTransparentGameObject(_AddedSkinMeshRenderer->node());
}

void MeshHairHelper::Destroy() {
    if (_AddedSkinMeshRenderer) {
        // The node is fetched before anything is destroyed, as both the manager and the last
        // destroy call need it.
        const Handle<Node> node = _AddedSkinMeshRenderer->node();
        if (_IsAddToOITManager)
            OITManager::RemoveGameObject(node);
        // At once: a successor built in this frame would find the node by its name.
        engine::DestroyImmediate(_AddedSkinMeshRenderer->sharedMesh());
        engine::DestroyImmediate(node);
    }
    // This must precede the reset of the avatar's handle below; the occlusion source has lost a
    // mesh.
    if (_AvatarEx)
        _AvatarEx->avatarAOMaker().setSourceDirty();
    m_skeleton.Detach();
    _HairData = nullptr;
    _CurHairMeshDiffData = nullptr;
    _AvatarEx = nullptr;
    _AddedSkinMeshRenderer = nullptr;
    _Materials.clear();
    _IsAddToOITManager = false;
    _EditMeshHairShape = nullptr;
}

} // namespace AModules
