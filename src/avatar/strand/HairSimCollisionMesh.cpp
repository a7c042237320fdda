/*
 * Keeps a triangle mesh posed by bones and a signed distance field around it, and lends that field
 * to the kernels that move strand vertices. Initialization turns the asset into a fixed-size grid
 * and GPU buffers. Each frame updateMesh skins the mesh, on the GPU for the vertices and on the
 * CPU for their enclosing box, then moves the grid and rebuilds the field in three dispatches.
 * ApplySDF and BindField read the result, so they belong after updateMesh: they share its grid
 * origin, its field buffer and its box.
 */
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
// How far from a triangle, in cells, the construction kernel writes the field (its BAND_CELLS).
constexpr int kBandCells = 4;

/// The box of the points.
void BoundsOf(const std::vector<Vec3>& points, Vec3& min, Vec3& max) {
    // The box starts inverted, so the first point sets both corners. No points leave min above
    // max, which SamplesNear and setReachConstants take to mean that there is no mesh.
    min = Vec3(INFINITY);
    max = Vec3(-INFINITY);
    for (const Vec3& p : points) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
}

} // namespace

// The width in x alone sets the cell size. For example, bounds from 0 to (2.5, 5, 1) with 10 cells
// give a cell of 0.25, a border of 8 cells or 2.0, an origin at -2 on each axis, and 26 × 36 × 20
// cells.
HairSimSdfGrid HairSimSdfGrid::Around(const Vec3& boundsMin, const Vec3& boundsMax, int cellsInX) {
    // The comparisons are negated so that a NaN bound fails them as well. The x extent must be
    // above zero, since the cell size comes from it and later divides; y and z may be flat.
    if (cellsInX < 1 || cellsInX > kMostCellsInX || !(boundsMax.x > boundsMin.x) || !(boundsMax.y >= boundsMin.y) ||
        !(boundsMax.z >= boundsMin.z))
        throw engine::InvalidDataError("The collision mesh's bounds or cell count make no grid");
    HairSimSdfGrid grid;
    grid.cellSize = (boundsMax.x - boundsMin.x) / static_cast<float>(cellsInX);
    // The inner cast drops the fraction to keep the border at whole cells: 10 cells give 8, 4 give
    // 3 (from 3.2), and a single cell gives no border at all.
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
    // The product is taken in double because three int counts multiplied could overflow. The
    // border counts too: a cube split into 100 cells has 260 along each side, 17,576,000 in all,
    // which is above the limit of 16,777,216 and is refused.
    if (!(total <= double(kMostCells)))
        throw engine::InvalidDataError("The collision mesh's grid would have too many cells");
    return grid;
}

// The product is taken in float and cut to an int before it becomes groups. The largest grid
// allowed gives about 23.5 million, well within an int.
int HairSimSdfGrid::fieldGroups() const {
    const float padded = static_cast<float>(cellsX) * 1.4f * static_cast<float>(cellsY) * static_cast<float>(cellsZ);
    return HairSimHelper::ThreadGroupCount(static_cast<int>(padded));
}

// Works in cell units from the origin. With a cell of 0.25 and an origin at -2, a mesh from 0 to
// 2.5 covers cells 8 to 18, and five more on each side make the samples 3 to 23.
void HairSimSdfGrid::SamplesNear(const Vec3& meshMin, const Vec3& meshMax, glm::ivec3& low, glm::ivec3& high) const {
    const glm::ivec3 top(cellsX - 1, cellsY - 1, cellsZ - 1);
    // Catches the grid that zero() leaves, whose cell size is 0, before the division below, and
    // also an inverted or NaN box. The range 0 to -1 is the empty one that callers test for.
    if (!(cellSize > 0) || !glm::all(glm::lessThanEqual(meshMin, meshMax))) {
        low = glm::ivec3(0);
        high = glm::ivec3(-1);
        return;
    }
    // A cell more than the kernel's band on each side, for the rounding of the skinned positions.
    const Vec3 from = glm::floor((meshMin - origin) / cellSize) - float(kBandCells + 1);
    const Vec3 to = glm::ceil((meshMax - origin) / cellSize) + float(kBandCells + 1);
    const Vec3 limit(top);
    // Clamping comes before the conversion, because a float beyond the range of int has no defined
    // int value. The upper end may go down to -1 so that a mesh before the first sample gives an
    // empty range.
    low = glm::ivec3(glm::clamp(from, Vec3(0), limit));
    high = glm::ivec3(glm::clamp(to, Vec3(-1), limit));
    // The test needs the unclamped values: a mesh beyond the far side has both ends clamped to the
    // last sample and would seem to touch it. Putting high below low on all three axes makes the
    // range plainly empty.
    if (glm::any(glm::greaterThan(from, limit)) || glm::any(glm::lessThan(to, Vec3(0))))
        high = low - 1;
}

void HairSimCollisionMesh::initializeCollisionMesh(
    const std::shared_ptr<const HairSimPartCollisionAsset>& collision_asset) {
    if (!collision_asset)
        return;
    // Stored first, since initializeSimulationDatas reads it. The shared ownership keeps the
    // vertices and bone lists alive, which are read on the CPU every frame and not just at upload.
    m_collision_asset = collision_asset;
    initializeSimulationDatas();
}

// Without an asset the per-frame methods return early and BindField reports no field, so calls
// made after this do nothing.
void HairSimCollisionMesh::uninitializeCollisionMesh() {
    m_collision_asset.reset();
    zero();
}

void HairSimCollisionMesh::initializeSimulationDatas() {
    const HairSimPartCollisionAsset& asset = Require(m_collision_asset, "The collision asset");
    // The five kernel indices below are valid for this shader only, so shader and indices are set
    // together here and cleared together in zero().
    m_SDFCollisionShader = StrandDispatch::BuiltInShader(kShaderName);
    const engine::ComputeShader& shader = *m_SDFCollisionShader;
    m_BoneSkinningPSO = StrandDispatch::Kernel(shader, "BoneSkinning");
    m_InitializeSignedDistanceFieldPSO = StrandDispatch::Kernel(shader, "InitializeSignedDistanceField");
    m_ConstructSignedDistanceFieldPSO = StrandDispatch::Kernel(shader, "ConstructSignedDistanceField");
    m_FinalizeSignedDistanceFieldPSO = StrandDispatch::Kernel(shader, "FinalizeSignedDistanceField");
    m_CollideHairVerticesWithSdfPSO = StrandDispatch::Kernel(shader, "CollideHairVerticesWithSdf_forward");
    m_grid = HairSimSdfGrid::Around(asset.m_bounds_min, asset.m_bounds_max, asset.m_num_cells_in_x_axis);

    using namespace HairSimHelper;
    // Four bytes a sample. The buffer is sized once from the cell counts, so later frames move
    // only the grid's origin and leave its counts and cell size alone.
    m_signedDistanceField = InitializeBufferWithOutData(m_grid.cellsX * m_grid.cellsY * m_grid.cellsZ, 4);
    m_trimeshVertexIndices = InitializeBufferWithData(asset.m_triangles_indices);
    // The mesh is uploaded twice: the skinning kernel reads the rest pose from the init buffer and
    // writes this one. Starting from the rest pose each frame keeps one frame's pose from adding
    // to the next.
    m_collMeshVertexPositions = InitializeBufferWithData(asset.m_vertices);
    m_initCollMeshVertexPositions = InitializeBufferWithData(asset.m_vertices);
    // The field tells inside from outside by the normals, which the mesh's skinning turns with it.
    m_initCollMeshVertexNormals = InitializeBufferWithData(asset.m_normals);
    m_collMeshVertexNormals = InitializeBufferWithData(asset.m_normals);
    m_skiningDatas = InitializeBufferWithData(asset.m_bone_skinning_datas);
    const std::size_t bones = asset.m_useful_bone_index_to_name_hash_mapping.size();
    // One matrix for each bone hash, in the asset's order, which the bone indices of the vertices
    // refer to. SkinTheMesh takes its loop count from this size.
    m_skinningMatrices_RawData.assign(bones, Mat4(1));
    m_skinningMatrices = InitializeBufferWithOutData(static_cast<int>(bones), sizeof(Mat4));
    // Until the first skinning, the box is that of the unposed vertices, matching what the
    // position buffer holds.
    BoundsOf(asset.m_vertices, m_skinnedMin, m_skinnedMax);
    // The field starts as zeros: the first one sets back every sample.
    m_fieldStarted = false;
    m_writtenLow = glm::ivec3(0);
    m_writtenHigh = glm::ivec3(m_grid.cellsX - 1, m_grid.cellsY - 1, m_grid.cellsZ - 1);
}

// The same matrices are used twice: uploaded for the kernel that skins the vertices, and applied
// on the CPU to find a box around the result without reading it back from the GPU.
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
        // A missing bone does not stop the loop. Its vertices are then moved by the identity, so
        // they stay at their rest coordinates while the others follow their bones.
        m_skinningMatrices_RawData[i] = data.SkinningMatrix(hash, bindPose, found);
        if (!found)
            Log::Error("SkinTheMesh, some bone not found!");
    }
    if (!m_skinningMatrices_RawData.empty())
        m_skinningMatrices->SetData(m_skinningMatrices_RawData);
    // A vertex skinned by weights that sum to 1 lies within the box of its bones' moves of it, and one without
    // bones goes with the first matrix, as the kernel has it.
    const std::vector<Mat4>& matrices = m_skinningMatrices_RawData;
    // A usual bone matrix has 1 in its last element, so a 0 there marks one that was not filled.
    // The lambda returns a reference to one of its arguments, so the fallback has to outlive the
    // use of the result.
    const auto filled = [](const Mat4& m, const Mat4& fallback) -> const Mat4& { return m[3][3] != 0 ? m : fallback; };
    // Held by value, because the temporary identity passed as the fallback ends with this
    // statement.
    const Mat4 none = matrices.empty() ? Mat4(1) : filled(matrices[0], Mat4(1));
    // This is -1 without matrices, a case the loop must branch off before std::clamp, whose upper
    // bound may not lie below its lower one.
    const int last = static_cast<int>(matrices.size()) - 1;
    // Reset every frame, or the box would only ever grow. A mesh without vertices leaves it
    // inverted.
    m_skinnedMin = Vec3(INFINITY);
    m_skinnedMax = Vec3(-INFINITY);
    for (std::size_t v = 0; v < asset.m_vertices.size(); ++v) {
        const Vec3& p = asset.m_vertices[v];
        const auto add = [&](const Mat4& m) {
            const Vec3 q = engine::TransformPoint(m, p);
            m_skinnedMin = glm::min(m_skinnedMin, q);
            m_skinnedMax = glm::max(m_skinnedMax, q);
        };
        // Covers both a mesh without bones and a vertex past the end of the skinning records.
        if (last < 0 || v >= asset.m_bone_skinning_datas.size()) {
            add(none);
            continue;
        }
        const HairSimBoneSkinningData& record = asset.m_bone_skinning_datas[v];
        // The weights are not read: a vertex that two bones move to x = 1 and x = 3 lands between
        // them for any blend, as at 2.5 for weights 0.25 and 0.75. A bone of weight 0 thus widens
        // the box, which stays an upper bound. Indices are clamped, so with three matrices 7 reads
        // the last and -1 the first.
        for (const int bone : {record.boneIndex0, record.boneIndex1, record.boneIndex2, record.boneIndex3})
            add(filled(matrices[std::clamp(bone, 0, last)], none));
    }
    engine::ComputeShader& shader = *m_SDFCollisionShader;
    const int kernel = m_BoneSkinningPSO;
    // The init buffers, records and matrices are the input; the other positions and normals are
    // the output, which AccumulateSDF binds to its construction kernel.
    shader.SetBuffer(kernel, "g_InitCollMeshVertexPositions", m_initCollMeshVertexPositions);
    shader.SetBuffer(kernel, "g_BoneSkinningDatas", m_skiningDatas);
    shader.SetBuffer(kernel, "g_BoneSkinningMatrices", m_skinningMatrices);
    shader.SetBuffer(kernel, "g_CollMeshVertexPositions", m_collMeshVertexPositions);
    shader.SetBuffer(kernel, "g_InitCollMeshVertexNormals", m_initCollMeshVertexNormals);
    shader.SetBuffer(kernel, "g_CollMeshVertexNormals", m_collMeshVertexNormals);
    shader.Dispatch(kernel, HairSimHelper::ThreadGroupCount(static_cast<int>(asset.m_vertices.size())));
}

// The corners are both input and output. They arrive as the asset's bounds and leave as the world
// box around them, or unchanged when the root bone is not found. The caller must have checked that
// there is an asset.
void HairSimCollisionMesh::calculateAABB(const HairSimData& data, Vec3& min, Vec3& max) const {
    const Handle<Node> root = data.FindBone(m_collision_asset->m_root_bone_name_hash);
    if (!root)
        return;
    const Mat4& toWorld = root->localToWorldMatrix();
    Vec3 low(INFINITY), high(-INFINITY);
    for (int corner = 0; corner < 8; ++corner) {
        // The three bits of the index choose min or max on each axis: corner 5, binary 101, takes
        // the largest x, the smallest y and the largest z. All eight are needed, since a rotation
        // can make any of them the outermost.
        const Vec3 p(corner & 1 ? max.x : min.x, corner & 2 ? max.y : min.y, corner & 4 ? max.z : min.z);
        const Vec3 q = engine::TransformPoint(toWorld, p);
        low = glm::min(low, q);
        high = glm::max(high, q);
    }
    // Written only after the loop, which still reads the old corners for each of its points.
    min = low;
    max = high;
}

// Shared by building and reading the field, so that both turn positions into samples with the same
// origin, cell size and counts.
void HairSimCollisionMesh::setAccumulateSDFConstants(engine::ComputeShader& shader) const {
    shader.SetVector("g_Origin", Vec4(m_grid.origin, 0));
    shader.SetFloat("g_CellSize", m_grid.cellSize);
    shader.SetInt("g_NumCellsX", m_grid.cellsX);
    shader.SetInt("g_NumCellsY", m_grid.cellsY);
    shader.SetInt("g_NumCellsZ", m_grid.cellsZ);
}

void HairSimCollisionMesh::setReachConstants(engine::ComputeShader& shader) const {
    shader.SetFloat("g_CollisionMargin", collisionMargin());
    // Beyond the margin and the cell that the field's blend reaches, no point outside the mesh's box needs a push.
    const Vec3 grow(collisionMargin() + m_grid.cellSize);
    // A mesh without vertices has infinite corners. Instead of those, the shader gets a minimum of
    // 1 and a maximum of 0, between which no point can lie.
    const bool boxed = glm::all(glm::lessThanEqual(m_skinnedMin, m_skinnedMax));
    shader.SetVector("g_MeshBoxMin", boxed ? Vec4(m_skinnedMin - grow, 1) : Vec4(1));
    shader.SetVector("g_MeshBoxMax", boxed ? Vec4(m_skinnedMax + grow, 1) : Vec4(0, 0, 0, 1));
}

void HairSimCollisionMesh::setFieldBox(engine::ComputeShader& shader, const glm::ivec3& low,
                                       const glm::ivec3& high) const {
    // Both ends are part of the range, hence the added 1: samples 3 to 23 make 21. An empty range
    // such as 0 to -1 gives size 0 and never a negative one.
    const glm::ivec3 size = glm::max(high - low + 1, glm::ivec3(0));
    shader.SetInt("g_FieldBoxX", low.x);
    shader.SetInt("g_FieldBoxY", low.y);
    shader.SetInt("g_FieldBoxZ", low.z);
    shader.SetInt("g_FieldBoxWidth", size.x);
    shader.SetInt("g_FieldBoxHeight", size.y);
    shader.SetInt("g_FieldBoxDepth", size.z);
}

void HairSimCollisionMesh::AccumulateSDF(float /*dt*/, const HairSimData& data) {
    if (!m_collision_asset || !m_SDFCollisionShader)
        return;
    // Starts from the asset's bounds each frame, not from the last world box, so that the root
    // bone's transforms do not pile up.
    Vec3 min = m_collision_asset->m_bounds_min;
    Vec3 max = m_collision_asset->m_bounds_max;
    calculateAABB(data, min, max);
    m_grid.origin = min - Vec3(m_grid.border);
    engine::ComputeShader& shader = *m_SDFCollisionShader;
    setAccumulateSDFConstants(shader);
    // Buffers are bound per kernel, so the one field has to be bound to each of the three stages.
    for (const int kernel :
         {m_InitializeSignedDistanceFieldPSO, m_ConstructSignedDistanceFieldPSO, m_FinalizeSignedDistanceFieldPSO})
        shader.SetBuffer(kernel, "g_SignedDistanceField", m_signedDistanceField);
    // Only the samples near the mesh change. The first field starts from zeros and sets back every sample; after
    // that, finishing a field sets the samples that it did not reach to the large distance, so each one finishes
    // those that the last field may have written together with its own, and its start has none left to set back.
    glm::ivec3 low, high;
    // Has to follow the move of the origin, from which the sample indices are measured, and
    // SkinTheMesh, which sets the box.
    m_grid.SamplesNear(m_skinnedMin, m_skinnedMax, low, high);
    const bool written = glm::all(glm::lessThanEqual(m_writtenLow, m_writtenHigh));
    const bool near = glm::all(glm::lessThanEqual(low, high));
    glm::ivec3 finishLow = low, finishHigh = high;
    // With samples 3 to 23 written last time and 5 to 25 now, the finish covers 3 to 25, so 3 and
    // 4 lose their old distances. If the mesh has left the grid, only the old range is finished.
    // The first field needs no union, as its start covers the whole grid.
    if (m_fieldStarted && written) {
        finishLow = near ? glm::min(low, m_writtenLow) : m_writtenLow;
        finishHigh = near ? glm::max(high, m_writtenHigh) : m_writtenHigh;
    }
    // An empty box leaves the start without samples in later frames. For the first field the
    // written range is still the whole grid, as initializeSimulationDatas set it.
    if (m_fieldStarted)
        setFieldBox(shader, glm::ivec3(0), glm::ivec3(-1));
    else
        setFieldBox(shader, m_writtenLow, m_writtenHigh);
    shader.Dispatch(m_InitializeSignedDistanceFieldPSO, m_grid.fieldGroups());
    // The start and the finish read the same box constants, so the box is changed between their
    // dispatches.
    setFieldBox(shader, finishLow, finishHigh);
    m_fieldStarted = true;
    // Only this frame's own range is remembered, not the union: the finish below clears the rest,
    // so the next frame has nothing older to look after.
    m_writtenLow = low;
    m_writtenHigh = high;
    shader.SetBuffer(m_ConstructSignedDistanceFieldPSO, "g_TrimeshVertexIndices", m_trimeshVertexIndices);
    shader.SetBuffer(m_ConstructSignedDistanceFieldPSO, "g_CollMeshVertexPositions", m_collMeshVertexPositions);
    shader.SetBuffer(m_ConstructSignedDistanceFieldPSO, "g_CollMeshVertexNormals", m_collMeshVertexNormals);
    // Three indices make a triangle; one or two left over are dropped by the integer division.
    const int triangles = static_cast<int>(m_collision_asset->m_triangles_indices.size() / 3);
    shader.Dispatch(m_ConstructSignedDistanceFieldPSO, HairSimHelper::ThreadGroupCount(triangles));
    // Must come last: it works on what the construction wrote and gives the samples left untouched
    // their large distance.
    shader.Dispatch(m_FinalizeSignedDistanceFieldPSO, m_grid.fieldGroups());
}

// The order matters, since the field is built from the posed vertex buffers and the box that the
// skinning leaves behind.
void HairSimCollisionMesh::updateMesh(float dt, const HairSimObject* /*o*/, const HairSimData& data) {
    SkinTheMesh(dt, data);
    AccumulateSDF(dt, data);
}

void HairSimCollisionMesh::ApplySDF(float /*dt*/, int numTotalVertices, int numVerticesPerStrand,
                                    const Handle<engine::ComputeBuffer>& positions,
                                    const Handle<engine::ComputeBuffer>& previousPositions, int firstVertex) {
    // A negative start counts as 0, which also keeps the vertex count of the dispatch from
    // exceeding the total.
    firstVertex = std::max(firstVertex, 0);
    if (!m_collision_asset || !m_SDFCollisionShader || !positions || firstVertex >= numTotalVertices)
        return;
    engine::ComputeShader& shader = *m_SDFCollisionShader;
    // The constants are set again here, so that this call does not rely on what an earlier
    // dispatch left in the shader.
    setAccumulateSDFConstants(shader);
    setReachConstants(shader);
    shader.SetFloat("g_NumHairVerticesPerStrand", static_cast<float>(numVerticesPerStrand));
    shader.SetFloat("g_NumTotalHairVertices", static_cast<float>(numTotalVertices));
    shader.SetInt("g_FirstHairVertex", firstVertex);
    const int kernel = m_CollideHairVerticesWithSdfPSO;
    shader.SetBuffer(kernel, "g_SignedDistanceField", m_signedDistanceField);
    shader.SetBuffer(kernel, "g_HairVertices", positions);
    shader.SetBuffer(kernel, "g_PrevHairVertices", previousPositions);
    // Only the remaining vertices are dispatched: of 1000 with a start at 200, groups for 800, and
    // the kernel gets the start as a constant.
    shader.Dispatch(kernel, HairSimHelper::ThreadGroupCount(numTotalVertices - firstVertex));
}

// On false nothing in the other shader has been changed, so the caller must not count on its field
// constants. On true the caller still has to dispatch the kernel itself.
bool HairSimCollisionMesh::BindField(engine::ComputeShader& shader, int kernel) const {
    if (!m_collision_asset || !m_signedDistanceField)
        return false;
    setAccumulateSDFConstants(shader);
    setReachConstants(shader);
    shader.SetBuffer(kernel, "g_SignedDistanceField", m_signedDistanceField);
    return true;
}

float HairSimCollisionMesh::collisionMargin() const {
    // The asset gives the margin in cells: 0.5 with a cell of 0.25 keeps strands 0.125 away. A
    // finer grid therefore also shrinks the distance.
    return m_collision_asset ? m_collision_asset->m_sdf_coll_margin * m_grid.cellSize : 0;
}

// The asset pointer is left alone; the cleared shader handle is enough to make the per-frame
// methods return early. The written range and the started flag also stay, and
// initializeSimulationDatas sets them anew.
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
