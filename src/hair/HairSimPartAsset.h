#pragma once

#include "core/AsyncResultBox.h"
#include "core/Types.h"
#include "engine/math/AnimationCurve.h"
#include "hair/HairSimTypes.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace AIO {
class ABinaryReader;
class ABinaryWriter;
} // namespace AIO

class MaterialArrayData;

namespace engine {
class Material;
}

namespace ADE {
class MaterialArrayDataEntity;
class MeshDataEntity;
class SkeletonDataEntity;
} // namespace ADE

namespace HairSim {

/// 1 from root to tip.
engine::AnimationCurve UnitCurve();

struct HairSimAssetPhysicsConfig {
    float velocityShockPropogation = 0.8f;
    float VSPAccelThreshold = 1;
    std::int32_t lengthConstraintIterations = 10;
    std::int32_t localShapeConstraintIterations = 1;
    float gravityMagnitude = 5;
    float damping = 0.03f;
    float stiffnessForLocalShapeMatching = 1;
    float stiffnessForGlobalShapeMatching = 1;
    float globalShapeMatchingEffectiveRange = 0.3f;
    float rapidMoveCompensateStrength = 0.8f;
    Vec4 rapidMoveGravityWaveAPFL{0.4f, 0, 1.4f, 0.75f};
    Vec4 rapidMoveSwayWave1APFL{0.04f, 0, 1.2f, 1};
    Vec4 rapidMoveSwayWave2APFL{0.03f, 0.75f, 1.2f, 1.75f};
    float tipSeperationFactor = 0;
    float tipSeperationBase = 1;
    bool bothEndsImmovable = false;
    float backLeftRightSwayDamp = 0.8f;
    float backLeftRightSwaySpeedLimit = 0.05f;
    float randomStrandInertiaRatio = 0.1f;
    float randomStrandInertiaTimes = 0.8f;
    float randomVertexInertiaTimes = 0.95f;
    float windStrength = 1;
    float constrainedIntensityWithStrandBone = 1;
    std::optional<engine::AnimationCurve> gravityCurve = UnitCurve();
    std::optional<engine::AnimationCurve> stiffnessForLocalShapeCurve = UnitCurve();

    void ReadFrom(AIO::ABinaryReader& reader);
    void WriteTo(AIO::ABinaryWriter& writer) const;
};

struct HairSimAssetRenderConfig {
    float fiberRadius = 0.00005f;
    float expandPixels = 0;
    bool thinTip = false;
    std::int32_t instanceCount = 1;
    float instanceOffset = 0;
    float divergeOffset = 0;
    bool instanceSingleShadow = false;
    bool castShadow = true;
    bool receiveShadow = true;
    float nearFadeDist = 100;
    float fadeWidth = 0.1f;
    float extraExpandPixelNearDistance = 0.5f;
    float extraExpandPixelRange = 1.5f;
    float extraExpandPixelValue0 = 0.5f;
    float extraExpandPixelValue1 = 0.2f;
    float LODNearDistance = 0.5f;
    float LODRange = 4.5f;
    /// The strand material, then the three mesh materials.
    Ref<ADE::MaterialArrayDataEntity> materialArrayData;

    // Copies of the group's items 0 to 3, made by the part's build and destroyed by its clearing; none for an item
    // without a material.
    Handle<engine::Material> colorMaterial;
    Handle<engine::Material> meshColorMaterial0;
    Handle<engine::Material> meshColorMaterial1;
    Handle<engine::Material> meshColorMaterial2;

    void ReadFrom(AIO::ABinaryReader& reader);
    /// Always throws: the running module does not write hair. Tools use HairSimAuthoredPartAsset.
    [[noreturn]] void WriteTo(AIO::ABinaryWriter& writer) const;
};

/// The strands that serve a mesh as its skeleton.
struct HairSimAssetStrandData {
    std::int32_t m_numGuideStrands = 0;
    std::int32_t m_numVerticesPerStrand = 0;
    std::int32_t m_numFollowStrandsPerGuide = 0;
    std::int32_t m_numGuideVertices = 0;
    std::int32_t m_numTotalStrands = 0;
    std::int32_t m_numTotalVertices = 0;
    std::vector<Vec4> m_positions;
    std::vector<Vec4> m_refVectors;
    std::vector<Vec4> m_globalRotations;
    std::vector<Vec4> m_localRotations;
    std::vector<Vec4> m_tangents;
    std::vector<float> m_restLengths;
    std::vector<HairSimBoneSkinningData> m_boneSkinningDatas;

    void ReadFrom(AIO::ABinaryReader& reader);
    void WriteTo(AIO::ABinaryWriter& writer) const;
};

/// How a part's mesh follows its strands and the avatar's bones.
struct HairSimAssetMeshSkinningData {
    std::optional<HairSimAssetStrandData> m_strandSkeletonData;
    /// Only records of versions 0 and 1 have it.
    std::vector<HairSimBoneSkinningData> m_boneSkinningDatasObsolete;
    std::vector<std::int32_t> m_boneIndex2StrandBoneIndexs;
    std::vector<Mat4> m_strandBoneBindPoseInverseMatrixs;
    std::vector<Mat4> m_otherBoneBindPoseInverseMatrixs;
    std::vector<std::int32_t> m_otherBoneNameHashs;
    std::int32_t m_rootBoneNameHash = 0;
    Mat4 m_rootBoneBindPoseInverseMatrix{1};
    bool m_constrainedWithStrandBoneUsed = false;
    std::vector<std::int32_t> m_constrainedBoneStrandIndexs;

    void ReadFrom(AIO::ABinaryReader& reader);
    void WriteTo(AIO::ABinaryWriter& writer) const;
};

/// The point, line or strand from which the shading normals of a part point away.
struct HairSimAssetNormalCenterData {
    EHairSimNormalCenterType m_type = EHairSimNormalCenterType::EHSNCT_None;
    Vec3 m_point{0};
    std::vector<Vec3> m_line_points;
    std::int32_t m_strand_index = 0;

    void ReadFrom(AIO::ABinaryReader& reader);
    void WriteTo(AIO::ABinaryWriter& writer) const;
};

/// One part of a strand hair as it is stored, and the materials that showing it needs. Reading does not compare the
/// counts with the arrays' lengths. Make it with std::make_shared. Main thread only.
class HairSimPartAsset : public std::enable_shared_from_this<HairSimPartAsset> {
public:
    virtual ~HairSimPartAsset();

    /// A record of a later version is a FormatError: its length is unknown, so nothing after it can be found.
    static std::shared_ptr<HairSimPartAsset> ReadFrom(AIO::ABinaryReader& reader);
    /// Fails at the render record, unless this is a HairSimAuthoredPartAsset.
    void WriteTo(AIO::ABinaryWriter& writer) const;
    /// Releases the materials.
    void OnDestroy();

    /// Builds the material group and makes the four render materials from its items 0 to 3. A group of fewer than
    /// four items throws OutOfRangeError, or, with a callback, records it in `resultBox`; the callback runs once
    /// either way, after the materials exist. Without a group, or with an empty one, it runs at once.
    void AsyncBuildRuntimeData(const ResultBoxPtr& resultBox, Action callback = {});
    /// Destroys the four materials and lets the group go. A build under way then makes none.
    void ClearRuntimeData();

    /// Holds one runtime reference on the group.
    const Ref<MaterialArrayData>& materialArrayData() const { return _MaterialArrayData; }
    void setMaterialArrayData(Ref<MaterialArrayData> value);

    std::string m_name;
    EHairSimHairType m_type = EHairSimHairType::EHSHT_Strand;
    bool m_enabled = true;
    std::int32_t m_numGuideStrands = 0;
    std::int32_t m_numVerticesPerStrand = 0;
    std::int32_t m_numFollowStrandsPerGuide = 0;
    std::int32_t m_numGuideVertices = 0;
    std::int32_t m_numTotalStrands = 0;
    std::int32_t m_numTotalVertices = 0;
    std::vector<Vec4> m_positions;
    std::vector<Vec4> m_strandUV;
    std::vector<Vec4> m_refVectors;
    std::vector<Vec4> m_globalRotations;
    std::vector<Vec4> m_localRotations;
    std::vector<Vec4> m_tangents;
    std::vector<Vec4> m_followRootOffsets;
    std::vector<std::int32_t> m_strandTypes;
    std::vector<float> m_thicknessCoeffs;
    std::vector<float> m_restLengths;
    std::vector<std::int32_t> m_triangleIndices;
    std::optional<engine::AnimationCurve> m_ThicknessCurve = UnitCurve();
    std::vector<HairSimBoneSkinningData> m_boneSkinningData;

    // The arrays under each flag are stored only when it is set.
    bool m_normal_used = false;
    std::vector<Vec3> m_normals;

    bool m_BunUsed = false;
    std::vector<Vec3> m_pBunVertices;
    std::vector<std::int32_t> m_pBunSideIndices;
    std::vector<std::int32_t> m_pBunUpperIndices;

    bool m_StrandToTriangleUsed = false;
    std::vector<std::int32_t> m_StrandToTriangleIndices;
    std::vector<Vec3> m_StrandToTriangleBarycentric;

    std::optional<HairSimAssetNormalCenterData> m_normal_center_data{std::in_place};
    HairSimAssetPhysicsConfig m_physicsConfig;
    HairSimAssetRenderConfig m_renderConfig;
    Ref<ADE::MeshDataEntity> m_mesh_data;
    Ref<ADE::SkeletonDataEntity> m_mesh_skeleton_data;
    std::optional<HairSimAssetMeshSkinningData> m_mesh_skinning_data;

private:
    virtual void WriteRenderConfig(AIO::ABinaryWriter& writer) const;
    void MakeMaterials();

    Ref<MaterialArrayData> _MaterialArrayData;
    /// Counts builds and clearings, so that a completion of an abandoned build makes nothing.
    std::uint32_t m_buildNumber = 0;
};

/// A part made by a tool: the one kind that can be written.
class HairSimAuthoredPartAsset final : public HairSimPartAsset {
    void WriteRenderConfig(AIO::ABinaryWriter& writer) const override;
};

} // namespace HairSim
