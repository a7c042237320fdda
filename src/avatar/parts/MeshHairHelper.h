#pragma once

#include "avatar/parts/AttachedSkeleton.h"

#include <string>

class AvatarHairData;

namespace ADE {
class MeshDataEntity;
class MeshDiffDataEntity;
} // namespace ADE
namespace engine {
class Material;
class SkinnedMeshRenderer;
} // namespace engine

namespace AModules {

class MeshHairShape;

/// Puts a mesh hair on an avatar and keeps it fitted to the head. Its owner holds the hair data's runtime reference,
/// and calls Destroy.
class MeshHairHelper {
public:
    virtual ~MeshHairHelper() = default;

    /// Refits to the document's hairline values. The head is read at the first call, and later only when it changed.
    void EditUpdateHairLineMesh(bool headMeshChanged, const Ref<ADE::MeshDataEntity>& headMesh,
                                const Ref<ADE::MeshDiffDataEntity>& headMeshDiff);
    void AddToOITManager();
    virtual void Destroy();

    /// One for each sub-mesh. They are the hair data's own.
    const std::vector<Handle<engine::Material>>& materials() const { return _Materials; }

protected:
    /// `headMesh` is the head that the style was made for and `headMeshDiff` the one to fit it to; the style keeps its
    /// form unless both are given. Tears the last build down first. None, before anything is built, when the data has
    /// no mesh or no materials.
    Handle<engine::SkinnedMeshRenderer> Build(const Ref<AvatarHairData>& hairData, const Handle<AvatarEx>& avatarEx,
                                              const Ref<ADE::MeshDataEntity>& headMesh,
                                              const Ref<ADE::MeshDiffDataEntity>& headMeshDiff,
                                              const std::string& rendererName);
    /// Runs once the renderer is on the avatar, with the bones that the mesh is bound to.
    virtual void OnRendererAdded(const BoneMap& /*meshBones*/) {}

    const Handle<AvatarEx>& avatar() const { return _AvatarEx; }
    const Ref<AvatarHairData>& hairData() const { return _HairData; }

private:
    Ref<MeshHairShape> CreateShape() const;
    void Fit(MeshHairShape& shape, const Ref<ADE::MeshDataEntity>& headMesh,
             const Ref<ADE::MeshDiffDataEntity>& headMeshDiff) const;

    Ref<AvatarHairData> _HairData;
    Ref<ADE::MeshDiffDataEntity> _CurHairMeshDiffData;
    AttachedSkeleton m_skeleton;
    Handle<AvatarEx> _AvatarEx;
    Handle<engine::SkinnedMeshRenderer> _AddedSkinMeshRenderer;
    std::vector<Handle<engine::Material>> _Materials;
    bool _IsAddToOITManager = false;
    /// Kept only while the head is edited.
    Ref<MeshHairShape> _EditMeshHairShape;
};

/// A hair style that does not move of itself.
class StaticMeshHairHelper final : public MeshHairHelper {
public:
    Handle<engine::SkinnedMeshRenderer> Initialize(const Ref<AvatarHairData>& hairData,
                                                   const Handle<AvatarEx>& avatarEx,
                                                   const Ref<ADE::MeshDataEntity>& headMesh,
                                                   const Ref<ADE::MeshDiffDataEntity>& headMeshDiff) {
        return Build(hairData, avatarEx, headMesh, headMeshDiff, "__StaticMeshHair");
    }
};

} // namespace AModules
