#pragma once

#include "avatar/parts/AvatarPart.h"
#include "avatar/parts/FaceMaterials.h"

#include <optional>

namespace ADE {
class IDParameterTable;
class MeshDiffDataEntity;
} // namespace ADE

/// The head with its face shape baked in, its make-up, eyes and lashes. The body and the hair are fitted to the shapes
/// that it keeps, so it is built before them.
class AvatarHeadPart final : public AvatarPart {
public:
    AvatarPartType partType() const override { return AvatarPartType::Head; }
    /// Throws when the skeleton has no eye bones, or the document's head does not fit the standard one.
    void BuildMesh(const Handle<AvatarEx>& avatarEx, AvatarUseCase useCase) override;
    void DestroyMesh() override;
    /// Puts the eyes and the teeth back where this face has them, whatever the animation did.
    void LateUpdate() override;

    /// The shown head, in the vertex order of the generated face.
    const Ref<ADE::MeshDiffDataEntity>& curGenFaceHeadDiffMeshData() const { return _CurGenFaceHeadMeshData; }
    /// The same, in the order of the standard head mesh. None before the build.
    Ref<ADE::MeshDiffDataEntity> GetHeadMatchedDiffMeshData(bool forceUpdate);
    const Handle<engine::SkinnedMeshRenderer>& eyelashMeshRender() const { return _EyelashMeshRenderer; }
    /// Moves the lids' shade on the eyes to where that head has its lids. Throws when it has too few vertices.
    void UpdateEyeOverlayShadow(const Ref<ADE::MeshDiffDataEntity>& headDiffData);

    // These do nothing while the head is not built. FaceMaterials says what they do.
    void SetFaceTexture(const Handle<engine::Texture>& faceTex);
    Handle<engine::Texture> GetFaceTexture() const;
    void SetBodyMaterial(const Handle<engine::Material>& bodyMat);
    Handle<engine::Material> OnEyelidTypeChanged(std::uint8_t eyelidType);
    void UpdateMedicalBeautyEyebrow();
    void UpdateMedicalBeautySkinPreviewByTime();

private:
    struct PlacedBone {
        Handle<Node> bone;
        Vec3 position;
        Vec3 scale;
    };

    void BuildHeadMesh();
    void UpdateMedicalBeautyShapes(const ADE::MeshDataEntity& headMeshData);
    /// `head` with the face shape of `shapeParams` baked in, as the avatar keeps it when nothing that it depends on
    /// has changed since.
    Ref<ADE::MeshDiffDataEntity> KeptFaceShapeOf(const ADE::MeshDataEntity& headMeshData,
                                                 const Ref<ADE::MeshDiffDataEntity>& head,
                                                 ADE::IDParameterTable& shapeParams);
    void PlaceEyes();
    void PlaceTeeth();
    void LoadDefaultEyeShadow();
    void LoadDefaultEye();
    void LoadDefaultEyelash();
    Handle<engine::Material> EyelashMaterial();
    /// The built material, kept for as long as the part; none when there is none.
    Handle<engine::Material> HoldMaterial(const Ref<MaterialData>& materialData);
    /// The renderer's mesh goes with the part.
    Handle<engine::SkinnedMeshRenderer> AddRenderer(const std::string& name, ADE::MeshDataEntity& meshData,
                                                    ADE::MeshDiffDataEntity* meshDiffData = nullptr,
                                                    std::span<const std::vector<std::int32_t>> triangles = {});

    std::optional<FaceMaterials> m_face;
    std::vector<PlacedBone> m_placedBones;
    Ref<ADE::MeshDiffDataEntity> _CurGenFaceHeadMeshData;
    Ref<ADE::MeshDiffDataEntity> _CurHeadMatchedMeshData;
    Handle<engine::Material> _EyeShadowMaterial;
    Handle<engine::SkinnedMeshRenderer> _EyelashMeshRenderer;
};
