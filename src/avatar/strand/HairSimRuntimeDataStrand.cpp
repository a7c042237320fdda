/*
 * Makes, binds, refreshes and releases the GPU buffers of simulated strands and of static strands.
 * Initialize runs Restart, which stores the references and clears, and then fills the buffers from
 * the asset; after that updateRuntimeData uploads the bone matrices, and the curve methods
 * resample one curve at a time. Clear and BindBuffers both walk one table per class, so a new
 * buffer must be entered there or it is neither released by Clear nor seen by a kernel. The curve
 * methods need the part asset, so Initialize has to come before them.
 */
#include "avatar/strand/HairSimRuntimeDataStrand.h"

#include "avatar/strand/HairSimData.h"
#include "avatar/strand/HairSimHelper.h"
#include "hair/HairSimPartAsset.h"
#include "hair/HairSimRandomWind.h"

namespace HairSim {

using HairSimHelper::EStrandCurve, HairSimHelper::InitializeBufferWithData, HairSimHelper::InitializeBufferWithOutData;

namespace {

// Element sizes in bytes: 16 for four floats and 12 for three.
constexpr int kFloat4 = 4 * sizeof(float);
constexpr int kFloat3 = 3 * sizeof(float);

/// The asset's normals, or a buffer that the simulation fills from the normal centre, or none.
void MakeNormals(const HairSimPartAsset& asset, bool& used, Owned<engine::ComputeBuffer>& normals) {
    // A part without a normal centre record is treated like one whose centre type is None.
    const auto centre =
        asset.m_normal_center_data ? asset.m_normal_center_data->m_type : EHairSimNormalCenterType::EHSNCT_None;
    // The asset's own normals win over a normal centre. With neither, both outputs are left as
    // they are, which after Clear means no flag and no buffer.
    if (asset.m_normal_used) {
        used = true;
        normals = InitializeBufferWithData(asset.m_normals, kFloat3);
    } else if (centre == EHairSimNormalCenterType::EHSNCT_Strand || centre == EHairSimNormalCenterType::EHSNCT_Point) {
        used = true;
        // One normal for each vertex: 1000 positions give 1000 entries of 12 bytes.
        normals = InitializeBufferWithOutData(static_cast<int>(asset.m_positions.size()), kFloat3);
    }
}

// Does nothing without a buffer, hair data or matrices, so a part that Initialize left empty can
// still be updated every frame.
void UploadMatrices(const Owned<engine::ComputeBuffer>& buffer, const HairSimData* data) {
    if (buffer && data && !data->m_BoneSkinningMatrix_RawDatas.empty())
        buffer->SetData(data->m_BoneSkinningMatrix_RawDatas);
}

int VertexCount(const HairSimPartAsset& asset) {
    return static_cast<int>(asset.m_positions.size());
}

// Gives a reference, so the case without hair data needs a vector that outlives the call. The
// empty one is allocated once and never destroyed, which keeps it valid even during static
// destruction.
const std::vector<Mat4>& BoneMatrices(const std::shared_ptr<HairSimData>& data) {
    static const auto& kNone = *new std::vector<Mat4>();
    return data ? data->m_BoneSkinningMatrix_RawDatas : kNone;
}

/// A curve of the part for strands of the part's own length.
void UpdateOwnCurve(const std::shared_ptr<HairSimPartAsset>& asset, EStrandCurve kind,
                    Owned<engine::ComputeBuffer>& buffer) {
    // The asset is taken as non-const because a missing curve is replaced on the asset itself.
    HairSimPartAsset& part = Require(asset, "The hair part");
    HairSimHelper::UpdateStrandCurve(kind, part, part.m_numVerticesPerStrand, buffer);
}

// The macro turns the field's name into the name given to the shader, so renaming a field here
// also renames what the kernels must declare.
constexpr HairSimNamedBuffer<HairSimRuntimeDataStrand> kStrandBuffers[] = {
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrand, g_HairVertexPositions),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrand, g_HairVertexPositionsPrev),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrand, g_HairVertexPositionsPrevPrev),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrand, g_HairVertexTangents),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrand, g_HairVertexNormals),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrand, g_GrowthL2WRotations),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrand, g_GrowthPlaneEquations),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrand, g_InitialHairPositions),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrand, g_GlobalRotations),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrand, g_HairRestLengthSRV),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrand, g_HairRefVecsInLocalFrame),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrand, g_StrandFollowRootOffset),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrand, g_ThicknessCoeffs),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrand, g_ThicknessCurve),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrand, g_GravityCurve),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrand, g_StiffnessForLocalShapeCurve),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrand, g_BoneSkinningData),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrand, g_BoneSkinningMatrix),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrand, g_ConstrainedBoneStrandIndexs),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrand, g_triangleIndices),
};

// Static strands keep their bone matrices and weights as g_SkinningMatrixs and g_SkinningDatas,
// where simulated strands use g_BoneSkinningMatrix and g_BoneSkinningData. A kernel written for
// one set of names does not find the other.
constexpr HairSimNamedBuffer<HairSimRuntimeDataStrandStatic> kStaticBuffers[] = {
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandStatic, g_SkinningMatrixs),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandStatic, g_SkinningDatas),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandStatic, g_InitialHairPositions),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandStatic, g_StrandFollowRootOffset),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandStatic, g_HairVertexPositions),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandStatic, g_HairVertexTangents),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandStatic, g_HairVertexNormals),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandStatic, g_GrowthL2WRotations),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandStatic, g_GrowthPlaneEquations),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandStatic, g_ThicknessCoeffs),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandStatic, g_ThicknessCurve),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandStatic, g_triangleIndices),
};

} // namespace

// Simulated strands

void HairSimRuntimeDataStrand::Initialize(const std::shared_ptr<HairSimData>& data,
                                          const std::shared_ptr<HairSimPartAsset>& part_asset,
                                          const std::shared_ptr<HairSimRandomWind>& random_wind) {
    HairSimPartAsset* const part = Restart(data, part_asset, random_wind);
    // Restart has already cleared, so returning here leaves the part with its references but with
    // no buffers and both flags false.
    if (!part || part->m_numTotalVertices <= 0)
        return;
    HairSimPartAsset& asset = *part;
    // The position history, rest lengths and bone buffers are not made anywhere else in this
    // method; they are left to this helper, which also serves the skeleton of a strand mesh.
    HairSimHelper::InitializeSimulatedStrandBuffers(*this, asset, asset.m_boneSkinningData, BoneMatrices(m_data));
    MakeNormals(asset, g_HairVertexNormalUsed, g_HairVertexNormals);
    g_StrandFollowRootOffset = InitializeBufferWithData(asset.m_followRootOffsets);
    g_ThicknessCoeffs = InitializeBufferWithData(asset.m_thicknessCoeffs);
    // The flag and the index buffer are set together, so the flag is never true without the step
    // that makes the indices.
    if (asset.m_mesh_skinning_data && asset.m_mesh_skinning_data->m_constrainedWithStrandBoneUsed) {
        g_ConstrainedWithStrandBoneUsed = true;
        g_ConstrainedBoneStrandIndexs =
            InitializeBufferWithData(asset.m_mesh_skinning_data->m_constrainedBoneStrandIndexs);
    }
    // These read m_part_asset, which Restart has stored, so they cannot run before it.
    CheckUpdateHairGravityCurve();
    CheckUpdateHairStiffinessForLocalShapeCurve();
    CheckUpdateHairThicknessCurve();
    g_triangleIndices = InitializeBufferWithData(asset.m_triangleIndices);
}

void HairSimRuntimeDataStrand::Clear() {
    ReleaseAll(*this, kStrandBuffers);
    // The flags must fall with the buffers: Initialize only ever raises them, and a part without
    // normals would otherwise inherit true from the part before it.
    g_HairVertexNormalUsed = false;
    g_ConstrainedWithStrandBoneUsed = false;
}

void HairSimRuntimeDataStrand::BindBuffers(engine::ComputeShader& shader, int kernel) const {
    BindAll(*this, kStrandBuffers, shader, kernel);
}

void HairSimRuntimeDataStrand::updateRuntimeData(float /*dt*/) {
    UploadMatrices(g_BoneSkinningMatrix, m_data.get());
}

void HairSimRuntimeDataStrand::CheckUpdateHairThicknessCurve() {
    UpdateOwnCurve(m_part_asset, EStrandCurve::Thickness, g_ThicknessCurve);
}

void HairSimRuntimeDataStrand::CheckUpdateHairGravityCurve() {
    UpdateOwnCurve(m_part_asset, EStrandCurve::Gravity, g_GravityCurve);
}

void HairSimRuntimeDataStrand::CheckUpdateHairStiffinessForLocalShapeCurve() {
    UpdateOwnCurve(m_part_asset, EStrandCurve::LocalShapeStiffness, g_StiffnessForLocalShapeCurve);
}

// Static strands

void HairSimRuntimeDataStrandStatic::Initialize(const std::shared_ptr<HairSimData>& data,
                                                const std::shared_ptr<HairSimPartAsset>& part_asset) {
    HairSimPartAsset* const part = Restart(data, part_asset);
    if (!part || part->m_numTotalVertices <= 0)
        return;
    HairSimPartAsset& asset = *part;
    const int vertices = VertexCount(asset);

    // The buffer takes its size from the hair's current matrices, the same vector that
    // updateRuntimeData uploads later, so the bone count has to stay the same between the two.
    g_SkinningMatrixs = InitializeBufferWithData(BoneMatrices(m_data));
    g_SkinningDatas = InitializeBufferWithData(asset.m_boneSkinningData);
    // The asset's positions go into two separate buffers: this one keeps the rest shape, while
    // g_HairVertexPositions starts from the same values and can be overwritten without losing it.
    g_InitialHairPositions = InitializeBufferWithData(asset.m_positions, kFloat4);
    g_StrandFollowRootOffset = InitializeBufferWithData(asset.m_followRootOffsets, kFloat4);
    g_HairVertexPositions = InitializeBufferWithData(asset.m_positions, kFloat4);
    g_HairVertexTangents = InitializeBufferWithData(asset.m_tangents, kFloat4);
    MakeNormals(asset, g_HairVertexNormalUsed, g_HairVertexNormals);
    // The growth frames have one entry for each vertex, not for each strand: 1600 positions make
    // 1600 × 16 = 25600 bytes in each buffer.
    g_GrowthL2WRotations = InitializeBufferWithOutData(vertices, kFloat4);
    g_GrowthPlaneEquations = InitializeBufferWithOutData(vertices, kFloat4);
    CheckUpdateHairThicknessCurve();
    g_ThicknessCoeffs = InitializeBufferWithData(asset.m_thicknessCoeffs);
    g_triangleIndices = InitializeBufferWithData(asset.m_triangleIndices);
}

void HairSimRuntimeDataStrandStatic::Clear() {
    ReleaseAll(*this, kStaticBuffers);
    g_HairVertexNormalUsed = false;
}

void HairSimRuntimeDataStrandStatic::BindBuffers(engine::ComputeShader& shader, int kernel) const {
    BindAll(*this, kStaticBuffers, shader, kernel);
}

void HairSimRuntimeDataStrandStatic::updateRuntimeData(float /*dt*/) {
    UploadMatrices(g_SkinningMatrixs, m_data.get());
}

// Thickness is the only curve of static strands; they have no gravity or stiffness buffer to
// refresh.
void HairSimRuntimeDataStrandStatic::CheckUpdateHairThicknessCurve() {
    UpdateOwnCurve(m_part_asset, EStrandCurve::Thickness, g_ThicknessCurve);
}

} // namespace HairSim
