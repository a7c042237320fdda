#pragma once

#include "core/AObject.h"
#include "core/BoneMap.h"
#include "core/Types.h"
#include "engine/graphics/Texture.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

#include <array>
#include <vector>

class AvatarClothesData;
class AvatarEx;
class VNAnimator;

namespace ADE {
class AvatarClothAnimationSetDataEntity;
class MeshDataEntity;
} // namespace ADE
namespace engine {
class Material;
class Mesh;
class MeshRenderer;
} // namespace engine

namespace AModules {

/// Deforms one garment from its baked cloth clips: the garment is drawn as a static mesh under the attach node, and
/// every frame tessil writes its vertices into three float textures that the mesh's material reads.
///
/// The component holds the bones, the avatar and the animator weakly: once any of them is gone, the frames do nothing.
/// Without an avatar the leg scale is 1.
class AvatarCloth final : public engine::Component {
public:
    struct BoneInfo {
        std::uint32_t boneNameHash = 0;
    };
    struct BoneData {
        Vec3 worldPos;
        Vec3 localScale;
    };
    /// OpenGL names that tessil owns.
    struct InitializeResult {
        std::uint32_t posTexHandle = 0;
        std::uint32_t normalTexHandle = 0;
        std::uint32_t tangentsTexHandle = 0;
    };
    /// Nothing uses it.
    struct ClothesDowmBoneInfo {};

    /// The vertex textures are this wide, with four texels for each vertex.
    static constexpr int kTextureWidth = 4096;
    static constexpr int kVerticesPerRow = kTextureWidth / 4;
    static constexpr std::string_view kVertexReplaceKeyword = "_KEYWORDVERTEXREPLACE_PNTT2DB";

    AvatarCloth();
    ~AvatarCloth() override;

    TessilHandle nativeHandle() const { return _NativeHandle.get(); }
    const Ref<AvatarClothesData>& clothesData() const { return _ClothesData; }
    void setClothesData(Ref<AvatarClothesData> data);
    /// The mesh of the cloth renderer; the engine has no separate mesh holder.
    Handle<engine::Mesh> ClothMeshFilter() const;
    const Handle<engine::MeshRenderer>& ClothMeshRender() const { return _ClothesMeshRender; }
    const Ref<ADE::AvatarClothAnimationSetDataEntity>& animationSet() const { return _ClothAnimationSetDataEntity; }

    /// A null attach node means the component's own. Without clips, or when tessil cannot take the garment, the
    /// component stays idle and `initialized()` false: the garment is then still to be drawn skinned.
    void Initialize(const Ref<AvatarClothesData>& clothesData, const Handle<Node>& attachXForm, const BoneMap& boneMap,
                    const Handle<AvatarEx>& avatarEx);
    /// Undoes `Initialize`; safe to run any number of times.
    void Clear();
    bool initialized() const { return _Initialized; }

    /// The vertex textures, empty before a successful initialisation.
    const std::array<Owned<engine::Texture2D>, 3>& vertexComputeBuffers() const { return _VertexTextures; }

    /// Always null: the vertices stay on the GPU.
    std::nullptr_t getResultVertexCBPosition() const { return nullptr; }
    std::nullptr_t getResultVertexCBNormal() const { return nullptr; }

protected:
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void BindBones(const BoneMap& boneMap, ADE::MeshDataEntity& mesh);
    void MakeMeshObject(ADE::MeshDataEntity& mesh);
    void Step();

    ABase::NativeRef _NativeHandle;
    bool _Initialized = false;
    Ref<AvatarClothesData> _ClothesData;
    Ref<ADE::AvatarClothAnimationSetDataEntity> _ClothAnimationSetDataEntity;
    Owned<engine::Mesh> _ClothesMesh;
    Owned<engine::Material> _ClothesMaterial;
    bool _ClothMaterialUpdated = false;
    std::vector<Handle<Node>> _ClothBoneTransforms;
    Handle<Node> _AttachXForm;
    Handle<Node> _RootXForm;
    Handle<Node> _MeshGO;
    Handle<VNAnimator> _Animator;
    Handle<AvatarEx> _AvatarEx;
    /// Whether an avatar was given, so that one which is gone stops the frames.
    bool _WithAvatar = false;
    /// The bone map's "Root".
    Handle<Node> _BoneMapRoot;
    Handle<engine::MeshRenderer> _ClothesMeshRender;
    std::size_t _ClothDownBoneIndex = 0;
    std::array<Owned<engine::Texture2D>, 3> _VertexTextures;
    std::vector<std::array<float, 16>> _LocalToWorldMatrixArray;
    std::vector<BoneData> _NativeSkeletonBoneDatas;
    std::vector<Handle<Node>> _SkeletonBones;
};

} // namespace AModules
