/*
 * Keeps the GPU data of three part kinds built on a mesh: a mesh moved by a simulated strand
 * skeleton, fine strands that sit on a mesh's triangles, and a mesh posed by bones. Each
 * Initialize clears, returns early if the asset lacks what the kind needs, and otherwise makes the
 * buffers and sizes the CPU matrix arrays. Each updateRuntimeData then recomputes those arrays
 * from the hair's bones or object node and uploads them, so an array must keep the size its buffer
 * was made with. One table per class drives both release and binding.
 */
#include "avatar/strand/HairSimRuntimeDataStrandMesh.h"

#include "avatar/strand/HairSimData.h"
#include "avatar/strand/HairSimHelper.h"
#include "document/entities/MeshDataEntity.h"
#include "engine/scene/Node.h"
#include "hair/HairSimPartAsset.h"
#include "hair/HairSimRandomWind.h"

namespace HairSim {

using HairSimHelper::CheckedAt, HairSimHelper::EStrandCurve, HairSimHelper::InitializeBufferWithData,
    HairSimHelper::InitializeBufferWithOutData, HairSimHelper::UnitializeTextureBuffer;

namespace {

// Element sizes in bytes. They matter most for buffers made without data, where only the stride
// tells how large an entry is.
constexpr int kFloat4 = 4 * sizeof(float);
constexpr int kFloat3 = 3 * sizeof(float);
constexpr int kMatrix = sizeof(Mat4);
constexpr int kBoneWeight = sizeof(HairSimBoneSkinningData);

// The mesh's bone weights are uploaded with the stride of HairSimBoneSkinningData. The build stops
// if the two sizes drift apart; the order of their fields is not compared.
static_assert(sizeof(ADE::MeshDataEntity::AvatarBoneWeight) == kBoneWeight);

// An empty array or a buffer that was never made is skipped, so callers need no test of their own.
void Upload(const Owned<engine::ComputeBuffer>& buffer, const std::vector<Mat4>& matrices) {
    if (buffer && !matrices.empty())
        buffer->SetData(matrices);
}

// Worded to stand inside a log sentence: a part named Fringe gives "the hair part Fringe", a
// nameless one "a hair part".
std::string PartName(const HairSimPartAsset& asset) {
    return asset.m_name.empty() ? "a hair part" : "the hair part " + asset.m_name;
}

/// Entry i follows the bone of `boneNames[i]` with `bindPoses[i]`; a missing bone gives the identity and is logged
/// under `what`, unless `what` is empty. The two arrays come from a file and are checked against each other.
void SkinBones(const HairSimData& data, std::span<const std::int32_t> boneNames, std::span<const Mat4> bindPoses,
               std::vector<Mat4>& matrices, const char* what) {
    // The length of `matrices` sets the count, so the caller must size it beforehand. Longer
    // inputs are simply not read to their end, while a shorter one is caught by CheckedAt: three
    // matrices with two bone names fail at i = 2.
    for (std::size_t i = 0; i < matrices.size(); ++i) {
        bool found = false;
        matrices[i] = data.SkinningMatrix(CheckedAt(boneNames, i, "The bone names of a hair mesh"),
                                          CheckedAt(bindPoses, i, "The bind poses of a hair mesh"), found);
        // `what` must not be null, because its first character is read to see whether logging is
        // wanted. The message is written once for each missing bone, and the loop goes on with the
        // next one.
        if (!found && what[0] != 0)
            Log::Error("{}, some bone not found!", what);
    }
}

/// The three rest channels of a mesh, in buffers of 3, 3 and 4 floats.
void MakeInitialVertices(ADE::MeshDataEntity& mesh, Owned<engine::ComputeBuffer>& positions,
                         Owned<engine::ComputeBuffer>& normals, Owned<engine::ComputeBuffer>& tangents) {
    // The targets are parameters so that a skinned mesh can call this twice, once for its rest
    // vertices and once for the starting content of its output.
    positions = InitializeBufferWithData(mesh.vertices().vector(), kFloat3);
    normals = InitializeBufferWithData(mesh.normals().vector(), kFloat3);
    tangents = InitializeBufferWithData(mesh.tangents().vector(), kFloat4);
}

/// A curve of the part for the strands of its strand skeleton.
void UpdateSkeletonCurve(const std::shared_ptr<HairSimPartAsset>& asset, EStrandCurve kind,
                         Owned<engine::ComputeBuffer>& buffer) {
    // The sample count follows the skeleton's strands, not the part's own. If the part has 16
    // vertices per strand and its skeleton 8, the curve is resampled for 8. The asset, its mesh
    // skinning and the skeleton must all be present.
    HairSimPartAsset& part = Require(asset, "The hair part");
    const auto& skeleton = Require(part.m_mesh_skinning_data, "The mesh skinning").m_strandSkeletonData;
    HairSimHelper::UpdateStrandCurve(kind, part, Require(skeleton, "The strand skeleton").m_numVerticesPerStrand,
                                     buffer);
}

// Fills a new engine mesh on each call, so the runtime data owns its copy and can release it
// without touching the asset's mesh.
Owned<engine::Mesh> MakeStaticMesh(ADE::MeshDataEntity& mesh) {
    Owned<engine::Mesh> engineMesh = engine::Create<engine::Mesh>();
    mesh.SetToEngineStaticMesh(engineMesh);
    return engineMesh;
}

// Holds compute buffers only. The three render textures for the moved vertices are not in it, so
// Clear releases them separately and BindBuffers does not set them.
constexpr HairSimNamedBuffer<HairSimRuntimeDataStrandMesh> kStrandMeshBuffers[] = {
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandMesh, g_HairVertexPositions),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandMesh, g_HairVertexPositionsPrev),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandMesh, g_HairVertexPositionsPrevPrev),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandMesh, g_InitialHairPositions),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandMesh, g_GrowthL2WRotations),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandMesh, g_GrowthPlaneEquations),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandMesh, g_HairVertexTangents),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandMesh, g_GlobalRotations),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandMesh, g_HairRestLengthSRV),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandMesh, g_HairRefVecsInLocalFrame),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandMesh, g_StrandFollowRootOffset),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandMesh, g_BoneSkinningData),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandMesh, g_BoneSkinningMatrix),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandMesh, g_GravityCurve),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandMesh, g_StiffnessForLocalShapeCurve),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandMesh, g_MeshBoneIndex2StrandBoneIndexs),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandMesh, g_MeshBindPoseInverseMatrixs),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandMesh, g_MeshSkinningMatrixsStrandBone),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandMesh, g_MeshSkinningMatrixsOtherBone),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandMesh, g_MeshSkinningDatas),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandMesh, g_MeshInitialVertexPositions),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandMesh, g_MeshInitialVertexNormals),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataStrandMesh, g_MeshInitialVertexTangents),
};

// Some entries stay unmade by design. With blend shapes the three initial vertex channels are
// missing, and without them g_StrandToTriangleInitialStrandNormals is. The buffers of the blend
// shape source are not listed either; blendShapeBuffers hands those out.
constexpr HairSimNamedBuffer<HairSimRuntimeDataSkinnedStrand> kSkinnedStrandBuffers[] = {
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataSkinnedStrand, g_StrandToTriangleIndices),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataSkinnedStrand, g_StrandToTriangleBarycentric),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataSkinnedStrand, g_StrandToTriangleVertexIndices),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataSkinnedStrand, g_StrandToTriangleInitialVertexPositions),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataSkinnedStrand, g_StrandToTriangleInitialVertexNormals),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataSkinnedStrand, g_StrandToTriangleInitialVertexTangents),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataSkinnedStrand, g_StrandToTriangleInitialStrandNormals),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataSkinnedStrand, g_StrandToTriangleStrandNormals),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataSkinnedStrand, g_StrandToTriangleStrandTangents),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataSkinnedStrand, g_StrandInitialVertexPositions),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataSkinnedStrand, g_StrandInitialVertexPositionsTransformed),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataSkinnedStrand, g_StrandSkinningMatrixs),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataSkinnedStrand, g_StrandSkinningDatas),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataSkinnedStrand, g_StrandFollowRootOffset),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataSkinnedStrand, g_StrandVertexPositions),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataSkinnedStrand, g_StrandVertexTangents),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataSkinnedStrand, g_StrandVertexNormals),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataSkinnedStrand, g_GrowthL2WRotations),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataSkinnedStrand, g_GrowthPlaneEquations),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataSkinnedStrand, g_ThicknessCoeffs),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataSkinnedStrand, g_ThicknessCurve),
    HAIR_SIM_NAMED_BUFFER(HairSimRuntimeDataSkinnedStrand, g_triangleIndices),
};

// Under the names of the skinning kernel, which the mesh shaders share for the skinned vertices.
constexpr HairSimNamedBuffer<HairSimRuntimeDataSkinnedMesh> kSkinnedMeshBuffers[] = {
    {"g_SkinningMatrixs", &HairSimRuntimeDataSkinnedMesh::g_MeshSkinningMatrixs},
    {"g_SkinningDatas", &HairSimRuntimeDataSkinnedMesh::g_MeshSkinningDatas},
    {"g_InitialVertexPositions", &HairSimRuntimeDataSkinnedMesh::g_MeshInitialVertexPositions},
    {"g_InitialVertexNormals", &HairSimRuntimeDataSkinnedMesh::g_MeshInitialVertexNormals},
    {"g_InitialVertexTangents", &HairSimRuntimeDataSkinnedMesh::g_MeshInitialVertexTangents},
    {"g_VertexPositions", &HairSimRuntimeDataSkinnedMesh::g_MeshVertexPositions},
    {"g_VertexNormals", &HairSimRuntimeDataSkinnedMesh::g_MeshVertexNormals},
    {"g_VertexTangents", &HairSimRuntimeDataSkinnedMesh::g_MeshVertexTangents},
};

} // namespace

// Strand mesh

void HairSimRuntimeDataStrandMesh::Initialize(const std::shared_ptr<HairSimData>& data,
                                              const std::shared_ptr<HairSimPartAsset>& part_asset,
                                              const std::shared_ptr<HairSimRandomWind>& random_wind) {
    HairSimPartAsset* const part = Restart(data, part_asset, random_wind);
    if (!part)
        return;
    HairSimPartAsset& asset = *part;
    // The skinning record is tested before its skeleton is reached through it, so the order of
    // these tests matters. After the return the part stays cleared, without even the mesh to draw.
    if (!asset.m_mesh_data || !asset.m_mesh_skinning_data || !asset.m_mesh_skinning_data->m_strandSkeletonData) {
        Log::Error("HairSimRuntimeDataStrandMesh: {} lacks its mesh, its mesh skinning or its strand skeleton, and is "
                   "not shown",
                   PartName(asset));
        return;
    }
    const HairSimAssetMeshSkinningData& skinning = *asset.m_mesh_skinning_data;
    const HairSimAssetStrandData& skeleton = *skinning.m_strandSkeletonData;
    ADE::MeshDataEntity& mesh = *asset.m_mesh_data;

    // A skeleton without vertices skips only the strand simulation buffers; the mesh buffers
    // further down are still made.
    if (skeleton.m_numTotalVertices > 0) {
        // The conditional yields a temporary copy of the matrices that ends with this call, so the
        // helper must not keep a reference to it.
        HairSimHelper::InitializeSimulatedStrandBuffers(*this, skeleton, skeleton.m_boneSkinningDatas,
                                                        m_data ? m_data->m_BoneSkinningMatrix_RawDatas
                                                               : std::vector<Mat4>{});
        // One entry for each strand, not for each vertex: 40 strands make 40 × 16 = 640 bytes. No
        // offsets are copied from the asset, unlike the fine strands below.
        g_StrandFollowRootOffset = InitializeBufferWithOutData(skeleton.m_numTotalStrands, kFloat4);
        CheckUpdateHairGravityCurve();
        CheckUpdateHairStiffinessForLocalShapeCurve();
    }

    // Clear leaves these three alone, so they are put back to a neutral root here. Otherwise a new
    // part would start with the root of the last one until an update finds the object node.
    g_MeshRootWorldPosition = Vec3(0);
    g_MeshRootWorldRotation = engine::kNoRotation;
    g_MeshRootSkinningMatrix = Mat4(1);
    g_MeshBoneIndex2StrandBoneIndexs = InitializeBufferWithData(skinning.m_boneIndex2StrandBoneIndexs);
    g_MeshBindPoseInverseMatrixs = InitializeBufferWithData(skinning.m_strandBoneBindPoseInverseMatrixs);
    // Starts with the same values as the bind poses above, which gives it the right size.
    // updateRuntimeData uploads the matrices of the other bones but never this buffer.
    g_MeshSkinningMatrixsStrandBone = InitializeBufferWithData(skinning.m_strandBoneBindPoseInverseMatrixs);
    // Keeps at least one matrix so that the buffer is never empty: no other bones give one
    // identity, 12 give 12.
    m_MeshSkinningMatrixsOtherBone_RawDatas.assign(std::max<std::size_t>(1, skinning.m_otherBoneNameHashs.size()),
                                                   Mat4(1));
    g_MeshSkinningMatrixsOtherBone = InitializeBufferWithData(m_MeshSkinningMatrixsOtherBone_RawDatas);
    g_MeshSkinningDatas = InitializeBufferWithData(mesh.boneWeights().vector(), kBoneWeight);
    MakeInitialVertices(mesh, g_MeshInitialVertexPositions, g_MeshInitialVertexNormals, g_MeshInitialVertexTangents);
    // Only the sizes come from the mesh here, each from its own channel. The textures get no rest
    // vertices, whereas the outputs of a skinned mesh start out with them.
    g_MeshVertexPositions = HairSimHelper::InitializeTextureBuffer(static_cast<int>(mesh.vertices().size()));
    g_MeshVertexNormals = HairSimHelper::InitializeTextureBuffer(static_cast<int>(mesh.normals().size()));
    g_MeshVertexTangents = HairSimHelper::InitializeTextureBuffer(static_cast<int>(mesh.tangents().size()));
    m_renderred_mesh = MakeStaticMesh(mesh);
}

void HairSimRuntimeDataStrandMesh::Clear() {
    ReleaseAll(*this, kStrandMeshBuffers);
    // The textures are outside the buffer table, so they are released by hand. The list holds
    // addresses so that the members themselves are reset.
    for (Owned<engine::RenderTexture>* texture : {&g_MeshVertexPositions, &g_MeshVertexNormals, &g_MeshVertexTangents})
        UnitializeTextureBuffer(*texture);
    m_renderred_mesh.Reset();
    m_MeshSkinningMatrixsOtherBone_RawDatas.clear();
}

// A kernel that uses the vertex textures must be given them separately.
void HairSimRuntimeDataStrandMesh::BindBuffers(engine::ComputeShader& shader, int kernel) const {
    BindAll(*this, kStrandMeshBuffers, shader, kernel);
}

void HairSimRuntimeDataStrandMesh::updateRuntimeData(float /*dt*/) {
    // This test comes first because the asset and its mesh skinning are dereferenced below without
    // another check.
    if (!isUsable() || !m_data)
        return;
    Upload(g_BoneSkinningMatrix, m_data->m_BoneSkinningMatrix_RawDatas);
    const HairSimAssetMeshSkinningData& skinning = *m_part_asset->m_mesh_skinning_data;
    // Without an object node the root keeps the values of the last update that found one.
    if (const Handle<Node> object = m_data->objectNode()) {
        g_MeshRootWorldPosition = object->position();
        g_MeshRootWorldRotation = object->rotation();
        // The inverse bind pose acts first and takes a vertex into the root bone's space; the
        // object's matrix then places it in the world. With the root bound at height 1 and the
        // object now at height 3, a vertex at 1.5 becomes 0.5 and then 3.5.
        g_MeshRootSkinningMatrix = object->localToWorldMatrix() * skinning.m_rootBoneBindPoseInverseMatrix;
    }
    // Without other bones the array still holds its one placeholder, and SkinBones would look for
    // a name at index 0 of an empty array. The empty string passed below keeps missing bones out
    // of the log.
    if (skinning.m_otherBoneNameHashs.empty())
        std::ranges::fill(m_MeshSkinningMatrixsOtherBone_RawDatas, Mat4(1));
    else
        SkinBones(*m_data, skinning.m_otherBoneNameHashs, skinning.m_otherBoneBindPoseInverseMatrixs,
                  m_MeshSkinningMatrixsOtherBone_RawDatas, "");
    Upload(g_MeshSkinningMatrixsOtherBone, m_MeshSkinningMatrixsOtherBone_RawDatas);
}

// Usable only while the part has a strand skeleton; Initialize calls it after checking for one.
void HairSimRuntimeDataStrandMesh::CheckUpdateHairGravityCurve() {
    UpdateSkeletonCurve(m_part_asset, EStrandCurve::Gravity, g_GravityCurve);
}

void HairSimRuntimeDataStrandMesh::CheckUpdateHairStiffinessForLocalShapeCurve() {
    UpdateSkeletonCurve(m_part_asset, EStrandCurve::LocalShapeStiffness, g_StiffnessForLocalShapeCurve);
}

// Fine hair

void HairSimRuntimeDataSkinnedStrand::Initialize(const std::shared_ptr<HairSimData>& data,
                                                 const std::shared_ptr<HairSimPartAsset>& part_asset,
                                                 HairSimBlendShapeSource blend_shapes) {
    // Stored before the early returns, and Clear does not drop it, so the source stays set even
    // when the part ends up without buffers.
    m_blend_shapes = std::move(blend_shapes);
    HairSimPartAsset* const part = Restart(data, part_asset);
    if (!part || part->m_numTotalVertices <= 0)
        return;
    HairSimPartAsset& asset = *part;
    // The emptiness test protects the read of the first triangle group below.
    if (!asset.m_mesh_data || asset.m_mesh_data->trianglesGroup().empty()) {
        Log::Error("HairSimRuntimeDataSkinnedStrand: {} lacks the mesh that its strands sit on, and is not shown",
                   PartName(asset));
        return;
    }
    ADE::MeshDataEntity& mesh = *asset.m_mesh_data;
    // Two counts size the buffers: what belongs to a root is made per strand, the rest per vertex.
    // With 200 strands and 1000 positions, the strand normals take 200 × 12 = 2400 bytes and the
    // vertex positions 1000 × 16 = 16000.
    const int strands = asset.m_numTotalStrands;
    const int vertices = static_cast<int>(asset.m_positions.size());

    g_StrandToTriangleIndices = InitializeBufferWithData(asset.m_StrandToTriangleIndices);
    g_StrandToTriangleBarycentric = InitializeBufferWithData(asset.m_StrandToTriangleBarycentric, kFloat3);
    // Only the first triangle group is uploaded; any further groups stay out of reach of the
    // kernels.
    g_StrandToTriangleVertexIndices = InitializeBufferWithData(mesh.trianglesGroup()[0]);
    // Decided once, because it settles which buffers are made. If the source becomes complete
    // later, the part goes on with the mesh's own rest vertices until the next Initialize. An
    // empty source is tested before it is called.
    m_use_blend_shapes = m_blend_shapes && m_blend_shapes().complete();
    if (m_use_blend_shapes)
        g_StrandToTriangleInitialStrandNormals = InitializeBufferWithOutData(strands, kFloat3);
    else
        MakeInitialVertices(mesh, g_StrandToTriangleInitialVertexPositions, g_StrandToTriangleInitialVertexNormals,
                            g_StrandToTriangleInitialVertexTangents);
    g_StrandToTriangleStrandNormals = InitializeBufferWithOutData(strands, kFloat3);
    g_StrandToTriangleStrandTangents = InitializeBufferWithOutData(strands, kFloat4);
    g_StrandInitialVertexPositions = InitializeBufferWithData(asset.m_positions, kFloat4);
    g_StrandInitialVertexPositionsTransformed = InitializeBufferWithOutData(vertices, kFloat4);
    g_StrandHaveSkinningDatas = !mesh.boneNames().empty();
    // One matrix for each bind pose, or a single one for a mesh without bones, which later
    // receives the object's transform. So 24 bind poses give 24 entries and a boneless mesh gives
    // 1.
    m_StrandSkinningMatrixs_RawDatas.assign(g_StrandHaveSkinningDatas ? mesh.bindPoses().size() : 1, Mat4(1));
    // The identities stay on the CPU side for now. The buffer receives its first matrices from
    // updateRuntimeData, which therefore has to run before a kernel reads them.
    g_StrandSkinningMatrixs =
        InitializeBufferWithOutData(static_cast<int>(m_StrandSkinningMatrixs_RawDatas.size()), kMatrix);
    // A boneless mesh gets a single blank entry, so a buffer still exists under this name.
    g_StrandSkinningDatas = g_StrandHaveSkinningDatas
                                ? InitializeBufferWithData(mesh.boneWeights().vector(), kBoneWeight)
                                : InitializeBufferWithOutData(1, kBoneWeight);
    g_StrandFollowRootOffset = InitializeBufferWithData(asset.m_followRootOffsets, kFloat4);
    // The outputs start without content, unlike static strands, which begin with the asset's
    // positions and tangents. They mean something only after a kernel has written them.
    g_StrandVertexPositions = InitializeBufferWithOutData(vertices, kFloat4);
    g_StrandVertexTangents = InitializeBufferWithOutData(vertices, kFloat4);
    g_StrandVertexNormals = InitializeBufferWithOutData(vertices, kFloat3);
    g_GrowthL2WRotations = InitializeBufferWithOutData(vertices, kFloat4);
    g_GrowthPlaneEquations = InitializeBufferWithOutData(vertices, kFloat4);
    CheckUpdateHairThicknessCurve();
    g_ThicknessCoeffs = InitializeBufferWithData(asset.m_thicknessCoeffs);
    g_triangleIndices = InitializeBufferWithData(asset.m_triangleIndices);
}

void HairSimRuntimeDataSkinnedStrand::Clear() {
    ReleaseAll(*this, kSkinnedStrandBuffers);
    g_StrandHaveSkinningDatas = false;
    m_StrandSkinningMatrixs_RawDatas.clear();
    // Once this is false, blendShapeBuffers gives empty handles although the source itself is
    // still stored.
    m_use_blend_shapes = false;
}

void HairSimRuntimeDataSkinnedStrand::BindBuffers(engine::ComputeShader& shader, int kernel) const {
    BindAll(*this, kSkinnedStrandBuffers, shader, kernel);
}

// Asks the source again on each call instead of caching its answer, so buffers that the source has
// since replaced are picked up.
HairSimBlendShapeBuffers HairSimRuntimeDataSkinnedStrand::blendShapeBuffers() const {
    return m_use_blend_shapes && m_blend_shapes ? m_blend_shapes() : HairSimBlendShapeBuffers{};
}

void HairSimRuntimeDataSkinnedStrand::updateRuntimeData(float /*dt*/) {
    if (!isUsable() || !m_data)
        return;
    // With bones, each matrix comes from the hair's skeleton by name, and missing bones are logged
    // under this class's name.
    if (skinnedByBones()) {
        ADE::MeshDataEntity& mesh = *m_part_asset->m_mesh_data;
        SkinBones(*m_data, mesh.boneNames().vector(), mesh.bindPoses().vector(), m_StrandSkinningMatrixs_RawDatas,
                  "HairSimRuntimeDataSkinnedStrand");
    } else if (const Handle<Node> object = m_data->objectNode()) {
        // Every entry gets the object's transform, so the strands follow the object rigidly.
        // Without a node the previous matrices are uploaded again, which are identities at first.
        std::ranges::fill(m_StrandSkinningMatrixs_RawDatas, object->localToWorldMatrix());
    }
    Upload(g_StrandSkinningMatrixs, m_StrandSkinningMatrixs_RawDatas);
}

void HairSimRuntimeDataSkinnedStrand::CheckUpdateHairThicknessCurve() {
    // Uses the part's own strand length, since these strands have no skeleton to take it from.
    HairSimPartAsset& asset = Require(m_part_asset, "The hair part");
    HairSimHelper::UpdateStrandCurve(EStrandCurve::Thickness, asset, asset.m_numVerticesPerStrand, g_ThicknessCurve);
}

// Skinned mesh

void HairSimRuntimeDataSkinnedMesh::Initialize(const std::shared_ptr<HairSimData>& data,
                                               const std::shared_ptr<HairSimPartAsset>& part_asset) {
    HairSimPartAsset* const part = Restart(data, part_asset);
    // A mesh is all this kind needs; strand vertices are not asked for, and a part without a mesh
    // is left empty with no message.
    if (!part || !part->m_mesh_data)
        return;
    ADE::MeshDataEntity& mesh = *part->m_mesh_data;
    // Sized by the bind poses, so updateRuntimeData needs a bone name for each: 30 poses with 29
    // names are caught at index 29.
    m_MeshSkinningMatrixs_RawDatas.assign(mesh.bindPoses().size(), Mat4(1));
    g_MeshSkinningMatrixs =
        InitializeBufferWithOutData(static_cast<int>(m_MeshSkinningMatrixs_RawDatas.size()), kMatrix);
    g_MeshSkinningDatas = InitializeBufferWithData(mesh.boneWeights().vector(), kBoneWeight);
    MakeInitialVertices(mesh, g_MeshInitialVertexPositions, g_MeshInitialVertexNormals, g_MeshInitialVertexTangents);
    // A second set with the same content serves as the output. It starts in the rest pose, while
    // the first set stays unchanged as the input for skinning.
    MakeInitialVertices(mesh, g_MeshVertexPositions, g_MeshVertexNormals, g_MeshVertexTangents);
    m_renderred_mesh = MakeStaticMesh(mesh);
}

// Also drops the CPU matrices, so a later Initialize sizes them afresh for its own mesh.
void HairSimRuntimeDataSkinnedMesh::Clear() {
    ReleaseAll(*this, kSkinnedMeshBuffers);
    m_renderred_mesh.Reset();
    m_MeshSkinningMatrixs_RawDatas.clear();
}

void HairSimRuntimeDataSkinnedMesh::BindBuffers(engine::ComputeShader& shader, int kernel) const {
    BindAll(*this, kSkinnedMeshBuffers, shader, kernel);
}

void HairSimRuntimeDataSkinnedMesh::updateRuntimeData(float /*dt*/) {
    if (!isUsable() || !m_data)
        return;
    ADE::MeshDataEntity& mesh = *m_part_asset->m_mesh_data;
    // The whole array is recomputed before the upload, and a bone that is not found contributes
    // the identity, so no matrix is left over from an earlier frame.
    SkinBones(*m_data, mesh.boneNames().vector(), mesh.bindPoses().vector(), m_MeshSkinningMatrixs_RawDatas,
              "HairSimRuntimeDataSkinnedMesh");
    Upload(g_MeshSkinningMatrixs, m_MeshSkinningMatrixs_RawDatas);
}

} // namespace HairSim
