#pragma once

#include "core/Types.h"
#include "document/DecalRegionType.h"
#include "document/WearableTypes.h"
#include "document/entities/AvatarAccessoryDataBase.h"

#include <optional>

class AvatarClothesSuitSlotFaceDecalDocDataBase;
class AvatarData;
class AvatarEx;
class AvatarFaceDecalContainerData;
class MaterialData;

namespace ADE {
class MeshDataEntity;
}
namespace AvatarDefHelper {
struct FaceDecalTrait;
}
namespace engine {
class Material;
class SkinnedMeshRenderer;
class Texture;
} // namespace engine

/// The sub-meshes of a head and their materials, in this order: the skin, the crease of the eyelids, the
/// eyebrows, and then one for each make-up that is worn. All but the skin draw some of its triangles once more.
/// It owns the materials, except the neck's.
class FaceMaterials {
public:
    FaceMaterials(const Handle<AvatarEx>& avatarEx, ADE::MeshDataEntity& headMeshData);

    std::span<const std::vector<std::int32_t>> triangles() const { return _FaceMeshTriangles; }
    /// The renderer of those triangles, which from now on is given every change.
    void setRenderer(const Handle<engine::SkinnedMeshRenderer>& renderer) { m_renderer = renderer; }

    /// For the skin, and for the make-up through which the skin shows.
    void SetFaceTexture(const Handle<engine::Texture>& faceTex);
    Handle<engine::Texture> GetFaceTexture() const;
    /// For the neck, if the head mesh has one of its own.
    void SetBodyMaterial(const Handle<engine::Material>& bodyMat);

    // Call these once the document's face-shape table has the new value.

    /// Gives the eyelid's material, for fading: a new one, or for type 0 the old one, now invisible. May be none.
    Handle<engine::Material> OnEyelidTypeChanged(std::uint8_t eyelidType);
    /// A style, whose material the document must hold already, takes the place of worn eyebrow make-up.
    void UpdateMedicalBeautyEyebrow();
    /// Shows the skin: whole-face make-up, or else the plain face. No preview value has a look of its own.
    void UpdateMedicalBeautySkinPreviewByTime();

private:
    using Region = AModules::AvatarFaceDecal::DecalRegionType;
    using Trait = AvatarDefHelper::FaceDecalTrait;

    /// A make-up item that has a layer.
    struct WornDecal {
        Ref<AvatarFaceDecalContainerData> container;
        Region region;
        Ref<MaterialData> materialData;
        /// Null until the user has set something for the item.
        std::shared_ptr<AvatarClothesSuitSlotFaceDecalDocDataBase> slotDocData;
    };

    AvatarData& document() const;
    std::optional<WornDecal> FindWornDecal(ClothesSuitOrnamentIndex::Value slot) const;
    std::size_t AddSubMesh(std::vector<std::int32_t> triangles, Owned<engine::Material> material = {});
    void AddSkinSubMeshes(ADE::MeshDataEntity& meshData);
    void InitializeFaceDecals(ADE::MeshDataEntity& meshData);
    void CollectWholeFace(const WornDecal& decal);
    void CollectGeneralFaceDecal(const Trait& trait);
    Owned<engine::Material> InstantiateDecal(const WornDecal& decal);
    void ApplyShapeContent(const Handle<engine::Material>& decalMat, const Trait& trait);
    Owned<engine::Material> CreateEyelidMaterial() const;
    void ShowEyebrowStyle(std::uint8_t type, std::uint8_t density);
    void RemoveEyebrowStyle();

    void setupHeadMaterial(const Handle<engine::Material>& material);
    void UseHeadCurrentTex(const Handle<engine::Material>& material);
    void FillMaterialWithHeadTextures(const Handle<engine::Material>& material);
    void FillEyeshadowMaterialWithDefaultMaterial(const Handle<engine::Material>& decalMat, std::size_t colorCount);
    void FillFacefoundationMaterial(const Handle<engine::Material>& decalMat);
    void UpdateFoundationMask();
    void UpdateRenderer();

    Handle<AvatarEx> m_avatar;
    Handle<engine::SkinnedMeshRenderer> m_renderer;
    /// They hold the textures of the make-up's materials.
    std::vector<RuntimeRef<AvatarAccessoryDataBase>> m_decalSources;
    std::vector<std::vector<std::int32_t>> _FaceMeshTriangles;
    /// One for each list of triangles; none draws nothing.
    std::vector<Owned<engine::Material>> _FaceMaterials;
    std::size_t faceSubMeshIndex = 0;
    std::optional<std::size_t> neckSubMeshIndex;
    std::size_t _EyelidSubMeshIndex = 0;
    std::size_t _EyebrowSubMeshIndex = 0;
    bool m_showsEyebrowStyle = false;
    Handle<engine::Material> m_neckMaterial;
    Handle<engine::Material> m_foundation;
    Handle<engine::Texture> m_foundationMask;
    Handle<engine::Texture> _CachedHeadCurrentTex;
    Handle<engine::Texture> _CachedHeadGMSATex;
    std::vector<Handle<engine::Material>> _MaterialsUseHeadCurrentTex;
};
