#include "avatar/strand/HairSimCollisionMesh.h"

#include "avatar/strand/HairSimData.h"
#include "avatar/strand/HairSimHelper.h"
#include "avatar/strand/StrandDispatch.h"
#include "engine/base/Error.h"
#include "engine/scene/Node.h"
#include "hair/HairSimCollisionAsset.h"

#include <algorithm>
#include <cmath>

namespace HairSim {

namespace {

constexpr const char* kShaderName = "NewMaterials/Shaders/HairSim/SDFCollision";

} // namespace

HairSimSdfGrid HairSimSdfGrid::Around(const Vec3& boundsMin, const Vec3& boundsMax, int cellsInX) {
    if (cellsInX < 1 || cellsInX > kMostCellsInX || !(boundsMax.x > boundsMin.x) || !(boundsMax.y >= boundsMin.y) ||
        !(boundsMax.z >= boundsMin.z))
        throw engine::InvalidDataError("The collision mesh's bounds or cell count make no grid");
    HairSimSdfGrid grid;
    grid.cellSize = (boundsMax.x - boundsMin.x) / static_cast<float>(cellsInX);
    grid.border = grid.cellSize * static_cast<float>(static_cast<int>(0.8f * static_cast<float>(cellsInX)));
    grid.origin = boundsMin - Vec3(grid.border);
    auto cells = [&](float low, float high) {
        return static_cast<int>(((high + grid.border) - (low - grid.border)) / grid.cellSize);
    };
    grid.cellsX = cells(boundsMin.x, boundsMax.x);
    grid.cellsY = cells(boundsMin.y, boundsMax.y);
    grid.cellsZ = cells(boundsMin.z, boundsMax.z);
    // Bounds far longer in y or z than in x would need more cells than a field may have.
    const double total = double(grid.cellsX) * double(grid.cellsY) * double(grid.cellsZ);
    if (!(total <= double(kMostCells)))
        throw engine::InvalidDataError("The collision mesh's grid would have too many cells");
    return grid;
}

int HairSimSdfGrid::fieldGroups() const {
    const float padded = static_cast<float>(cellsX) * 1.4f * static_cast<float>(cellsY) * static_cast<float>(cellsZ);
    return HairSimHelper::ThreadGroupCount(static_cast<int>(padded));
}

void HairSimCollisionMesh::initializeCollisionMesh(
    const std::shared_ptr<const HairSimPartCollisionAsset>& collision_asset) {
    if (!collision_asset)
        return;
    m_collision_asset = collision_asset;
    initializeSimulationDatas();
}

void HairSimCollisionMesh::uninitializeCollisionMesh() {
    m_collision_asset.reset();
    zero();
}

void HairSimCollisionMesh::initializeSimulationDatas() {
    const HairSimPartCollisionAsset& asset = Require(m_collision_asset, "The collision asset");
    m_SDFCollisionShader = StrandDispatch::BuiltInShader(kShaderName);
    const engine::ComputeShader& shader = *m_SDFCollisionShader;
    m_BoneSkinningPSO = StrandDispatch::Kernel(shader, "BoneSkinning");
    m_InitializeSignedDistanceFieldPSO = StrandDispatch::Kernel(shader, "InitializeSignedDistanceField");
    m_ConstructSignedDistanceFieldPSO = StrandDispatch::Kernel(shader, "ConstructSignedDistanceField");
    m_FinalizeSignedDistanceFieldPSO = StrandDispatch::Kernel(shader, "FinalizeSignedDistanceField");
    m_CollideHairVerticesWithSdfPSO = StrandDispatch::Kernel(shader, "CollideHairVerticesWithSdf_forward");
    m_grid = HairSimSdfGrid::Around(asset.m_bounds_min, asset.m_bounds_max, asset.m_num_cells_in_x_axis);

    using namespace HairSimHelper;
    m_signedDistanceField = InitializeBufferWithOutData(m_grid.cellsX * m_grid.cellsY * m_grid.cellsZ, 4);
    m_trimeshVertexIndices = InitializeBufferWithData(asset.m_triangles_indices);
    m_collMeshVertexPositions = InitializeBufferWithData(asset.m_vertices);
    m_initCollMeshVertexPositions = InitializeBufferWithData(asset.m_vertices);
    // The field tells inside from outside by the normals, which the mesh's skinning turns with it.
    m_initCollMeshVertexNormals = InitializeBufferWithData(asset.m_normals);
    m_collMeshVertexNormals = InitializeBufferWithData(asset.m_normals);
    m_skiningDatas = InitializeBufferWithData(asset.m_bone_skinning_datas);
    const std::size_t bones = asset.m_useful_bone_index_to_name_hash_mapping.size();
    m_skinningMatrices_RawData.assign(bones, Mat4(1));
    m_skinningMatrices = InitializeBufferWithOutData(static_cast<int>(bones), sizeof(Mat4));
}

void HairSimCollisionMesh::SkinTheMesh(float /*dt*/, const HairSimData& data) {
    if (!m_collision_asset || !m_SDFCollisionShader)
        return;
    const HairSimPartCollisionAsset& asset = *m_collision_asset;
    for (std::size_t i = 0; i < m_skinningMatrices_RawData.size(); ++i) {
        const std::int32_t hash =
            HairSimHelper::CheckedAt(asset.m_useful_bone_index_to_name_hash_mapping, i, "A collision bone hash");
        const Mat4& bindPose =
            HairSimHelper::CheckedAt(asset.m_useful_bone_bind_matrix_inverses, i, "A collision bind pose");
        bool found = false;
        m_skinningMatrices_RawData[i] = data.SkinningMatrix(hash, bindPose, found);
        if (!found)
            Log::Error("SkinTheMesh, some bone not found!");
    }
    if (!m_skinningMatrices_RawData.empty())
        m_skinningMatrices->SetData(m_skinningMatrices_RawData);
    engine::ComputeShader& shader = *m_SDFCollisionShader;
    const int kernel = m_BoneSkinningPSO;
    shader.SetBuffer(kernel, "g_InitCollMeshVertexPositions", m_initCollMeshVertexPositions);
    shader.SetBuffer(kernel, "g_BoneSkinningDatas", m_skiningDatas);
    shader.SetBuffer(kernel, "g_BoneSkinningMatrices", m_skinningMatrices);
    shader.SetBuffer(kernel, "g_CollMeshVertexPositions", m_collMeshVertexPositions);
    shader.SetBuffer(kernel, "g_InitCollMeshVertexNormals", m_initCollMeshVertexNormals);
    shader.SetBuffer(kernel, "g_CollMeshVertexNormals", m_collMeshVertexNormals);
    shader.Dispatch(kernel, HairSimHelper::ThreadGroupCount(static_cast<int>(asset.m_vertices.size())));
}

void HairSimCollisionMesh::calculateAABB(const HairSimData& data, Vec3& min, Vec3& max) const {
    const Handle<Node> root = data.FindBone(m_collision_asset->m_root_bone_name_hash);
    if (!root)
        return;
    const Mat4& toWorld = root->localToWorldMatrix();
    Vec3 low(INFINITY), high(-INFINITY);
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 p(corner & 1 ? max.x : min.x, corner & 2 ? max.y : min.y, corner & 4 ? max.z : min.z);
        const Vec3 q = engine::TransformPoint(toWorld, p);
        low = glm::min(low, q);
        high = glm::max(high, q);
    }
    min = low;
    max = high;
}

void HairSimCollisionMesh::setAccumulateSDFConstants(engine::ComputeShader& shader) const {
    shader.SetVector("g_Origin", Vec4(m_grid.origin, 0));
    shader.SetFloat("g_CellSize", m_grid.cellSize);
    shader.SetInt("g_NumCellsX", m_grid.cellsX);
    shader.SetInt("g_NumCellsY", m_grid.cellsY);
    shader.SetInt("g_NumCellsZ", m_grid.cellsZ);
}

void HairSimCollisionMesh::AccumulateSDF(float /*dt*/, const HairSimData& data) {
    if (!m_collision_asset || !m_SDFCollisionShader)
        return;
    Vec3 min = m_collision_asset->m_bounds_min;
    Vec3 max = m_collision_asset->m_bounds_max;
    calculateAABB(data, min, max);
    m_grid.origin = min - Vec3(m_grid.border);
    engine::ComputeShader& shader = *m_SDFCollisionShader;
    setAccumulateSDFConstants(shader);
    for (const int kernel :
         {m_InitializeSignedDistanceFieldPSO, m_ConstructSignedDistanceFieldPSO, m_FinalizeSignedDistanceFieldPSO})
        shader.SetBuffer(kernel, "g_SignedDistanceField", m_signedDistanceField);
    shader.Dispatch(m_InitializeSignedDistanceFieldPSO, m_grid.fieldGroups());
    shader.SetBuffer(m_ConstructSignedDistanceFieldPSO, "g_TrimeshVertexIndices", m_trimeshVertexIndices);
    shader.SetBuffer(m_ConstructSignedDistanceFieldPSO, "g_CollMeshVertexPositions", m_collMeshVertexPositions);
    shader.SetBuffer(m_ConstructSignedDistanceFieldPSO, "g_CollMeshVertexNormals", m_collMeshVertexNormals);
    const int triangles = static_cast<int>(m_collision_asset->m_triangles_indices.size() / 3);
    shader.Dispatch(m_ConstructSignedDistanceFieldPSO, HairSimHelper::ThreadGroupCount(triangles));
    shader.Dispatch(m_FinalizeSignedDistanceFieldPSO, m_grid.fieldGroups());
}

void HairSimCollisionMesh::updateMesh(float dt, const HairSimObject* /*o*/, const HairSimData& data) {
    SkinTheMesh(dt, data);
    AccumulateSDF(dt, data);
}

void HairSimCollisionMesh::ApplySDF(float /*dt*/, int numTotalVertices, int numVerticesPerStrand,
                                    const Handle<engine::ComputeBuffer>& positions,
                                    const Handle<engine::ComputeBuffer>& previousPositions, int firstVertex) {
    firstVertex = std::max(firstVertex, 0);
    if (!m_collision_asset || !m_SDFCollisionShader || !positions || firstVertex >= numTotalVertices)
        return;
    engine::ComputeShader& shader = *m_SDFCollisionShader;
    setAccumulateSDFConstants(shader);
    shader.SetFloat("g_CollisionMargin", collisionMargin());
    shader.SetFloat("g_NumHairVerticesPerStrand", static_cast<float>(numVerticesPerStrand));
    shader.SetFloat("g_NumTotalHairVertices", static_cast<float>(numTotalVertices));
    shader.SetInt("g_FirstHairVertex", firstVertex);
    const int kernel = m_CollideHairVerticesWithSdfPSO;
    shader.SetBuffer(kernel, "g_SignedDistanceField", m_signedDistanceField);
    shader.SetBuffer(kernel, "g_HairVertices", positions);
    shader.SetBuffer(kernel, "g_PrevHairVertices", previousPositions);
    shader.Dispatch(kernel, HairSimHelper::ThreadGroupCount(numTotalVertices - firstVertex));
}

bool HairSimCollisionMesh::BindField(engine::ComputeShader& shader, int kernel) const {
    if (!m_collision_asset || !m_signedDistanceField)
        return false;
    setAccumulateSDFConstants(shader);
    shader.SetFloat("g_CollisionMargin", collisionMargin());
    shader.SetBuffer(kernel, "g_SignedDistanceField", m_signedDistanceField);
    return true;
}

float HairSimCollisionMesh::collisionMargin() const {
    return m_collision_asset ? m_collision_asset->m_sdf_coll_margin * m_grid.cellSize : 0;
}

void HairSimCollisionMesh::zero() {
    m_SDFCollisionShader = {};
    m_BoneSkinningPSO = m_InitializeSignedDistanceFieldPSO = m_ConstructSignedDistanceFieldPSO =
        m_FinalizeSignedDistanceFieldPSO = m_CollideHairVerticesWithSdfPSO = -1;
    const float border = m_grid.border;
    m_grid = HairSimSdfGrid{};
    m_grid.border = border;
    for (Owned<engine::ComputeBuffer>* buffer :
         {&m_signedDistanceField, &m_trimeshVertexIndices, &m_collMeshVertexPositions, &m_initCollMeshVertexPositions,
          &m_collMeshVertexNormals, &m_initCollMeshVertexNormals, &m_skiningDatas, &m_skinningMatrices})
        HairSimHelper::UnitializeBuffer(*buffer);
    m_skinningMatrices_RawData.clear();
}

} // namespace HairSim
