/*
 * Poses three kinds of hair on the GPU: fine strands attached to mesh triangles, skinned hair
 * meshes, and static strands. Each class looks up its shaders and kernel ids in Initialize. Its
 * DoUpdate then checks that there is something to draw before it sets constants, binds buffers and
 * dispatches. The vertex work stays in the runtime data's compute buffers, and later kernels build
 * on what earlier ones wrote, so the dispatch order within an update matters. Only the fine
 * strands carry state between updates on the CPU side, a flag that asks for their attachment
 * frames to be computed again.
 */
#include "avatar/strand/HairSimSkinnedSimulations.h"

#include "avatar/strand/HairSimHelper.h"
#include "avatar/strand/HairSimRuntimeDataStrand.h"
#include "avatar/strand/HairSimRuntimeDataStrandMesh.h"
#include "avatar/strand/HairSimSimulationStrand.h"
#include "avatar/strand/StrandDispatch.h"
#include "hair/HairSimPartAsset.h"

#include <initializer_list>
#include <utility>

namespace HairSim {

namespace {

using Borrowed = std::pair<const char*, Handle<engine::ComputeBuffer>>;

/// Dispatches `kernel` for `items` items, 64 to a group, after binding the runtime data's buffers and then those
/// borrowed from elsewhere, which take the place of any of the same name.
void Run(engine::ComputeShader& shader, int kernel, const HairSimRuntimeData& data, int items,
         std::initializer_list<Borrowed> borrowed = {}) {
    data.BindBuffers(shader, kernel);
    for (const auto& [name, buffer] : borrowed)
        shader.SetBuffer(kernel, name, buffer);
    shader.Dispatch(kernel, HairSimHelper::ThreadGroupCount(items));
}

// Shared by the fine and the static strands, which both call it on every update before their first
// dispatch, so the kernels see the sizes of the part being updated. Both also turn away strands of
// fewer than two vertices beforehand, so StrandsPerThreadGroup is never asked about 0 or 1 here.
void SetStrandSizes(engine::ComputeShader& shader, const HairSimPartAsset& asset) {
    shader.SetInt("g_NumOfStrandsPerThreadGroup", HairSimHelper::StrandsPerThreadGroup(asset.m_numVerticesPerStrand));
    shader.SetInt("g_NumFollowHairsPerGuideHair", asset.m_numFollowStrandsPerGuide);
    shader.SetInt("g_NumTotalStrands", asset.m_numTotalStrands);
    shader.SetInt("g_NumTotalVertices", asset.m_numTotalVertices);
}

} // namespace

// Fine hair

void HairSimSimulationSkinnedStrand::Initialize(const std::shared_ptr<HairSimData>& data,
                                                const std::shared_ptr<HairSimPartAsset>& part_asset,
                                                const std::shared_ptr<HairSimRuntimeDataSkinnedStrand>& runtime_data) {
    m_data = data;
    m_part_asset = part_asset;
    m_runtime_data_skinned_strand = runtime_data;
    m_StrandSkinningShader = StrandDispatch::BuiltInShader("NewMaterials/Shaders/HairSim/StrandSkinning");
    const engine::ComputeShader& shader = *m_StrandSkinningShader;
    // A kernel id is an index into the shader it was looked up in, so these ids must be found
    // again whenever the shader is replaced.
    m_CalculateStrandToTriangleInitialPNTsPSO = StrandDispatch::Kernel(shader, "CalculateStrandToTriangleInitialPNTs");
    m_CalculateStrandToTriangleBlendShapeInitialPNTsPSO =
        StrandDispatch::Kernel(shader, "CalculateStrandToTriangleBlendShapeInitialPNTs");
    m_CalculateStrandToTriangleBlendShapePNTsPSO =
        StrandDispatch::Kernel(shader, "CalculateStrandToTriangleBlendShapePNTs");
    m_SkinningStrandVertexsPSO = StrandDispatch::Kernel(shader, "SkinningStrandVertexs");
    m_UpdateFollowStrandVertexsPSO = StrandDispatch::Kernel(shader, "UpdateFollowStrandVertexs");
    // Makes the first update compute the attachment frames, which the skinning kernels depend on.
    m_need_initialize_datas = true;
}

void HairSimSimulationSkinnedStrand::DoUpdate(float dt) {
    if (!m_StrandSkinningShader || !m_part_asset || !m_runtime_data_skinned_strand ||
        !m_runtime_data_skinned_strand->isUsable() || m_part_asset->m_numVerticesPerStrand < 2)
        return;
    const bool withBlendShape = m_runtime_data_skinned_strand->m_use_blend_shapes;
    // Fetched once per update, so that the completeness checks here and in RunStrandSkinning judge
    // the same set of buffers that is then bound.
    const HairSimBlendShapeBuffers shapes =
        withBlendShape ? m_runtime_data_skinned_strand->blendShapeBuffers() : HairSimBlendShapeBuffers{};
    // Without this frame's shapes the strands keep the shape they last had; before the first they are not placed.
    if (withBlendShape && !shapes.complete() && m_need_initialize_datas)
        return;
    RunStrandSkinning(dt, withBlendShape, shapes);
    // A frame without complete shapes gets this far only when the flag is already clear, so a
    // pending initialization is never dropped before its kernel has run.
    if (!withBlendShape || shapes.complete())
        m_need_initialize_datas = false;
}

// The number of dispatches depends on the part and the frame. With blend shapes, the first update
// issues four, later ones three, and a frame without complete shapes only the last two. Without
// blend shapes, the first update issues three and later ones two.
void HairSimSimulationSkinnedStrand::RunStrandSkinning(float /*dt*/, bool withBlendShape,
                                                       const HairSimBlendShapeBuffers& shapes) {
    const HairSimRuntimeDataSkinnedStrand& d = *m_runtime_data_skinned_strand;
    engine::ComputeShader& shader = *m_StrandSkinningShader;
    SetStrandSizes(shader, *m_part_asset);
    shader.SetInt("g_StrandHaveSkinningDatas", d.skinnedByBones() ? 1 : 0);
    // The attachment kernels work on one item per guide strand, the skinning and follow kernels on
    // one per guide vertex.
    const int guides = m_part_asset->m_numGuideStrands;
    const int guideVertices = m_part_asset->m_numGuideVertices;
    if (withBlendShape && shapes.complete()) {
        if (m_need_initialize_datas)
            Run(shader, m_CalculateStrandToTriangleBlendShapeInitialPNTsPSO, d, guides,
                {{"g_StrandToTriangleInitialVertexNormals", shapes.initialNormals}});
        // Runs in every frame with complete shapes, the first included, because the triangles
        // under the strands may have changed shape since the last one.
        Run(shader, m_CalculateStrandToTriangleBlendShapePNTsPSO, d, guides,
            {{"g_StrandToTriangleBlendShapeVertexPositions", shapes.positions},
             {"g_StrandToTriangleBlendShapeVertexNormals", shapes.normals},
             {"g_StrandToTriangleBlendShapeVertexTangents", shapes.tangents}});
    } else if (!withBlendShape && m_need_initialize_datas) {
        Run(shader, m_CalculateStrandToTriangleInitialPNTsPSO, d, guides);
    }
    Run(shader, m_SkinningStrandVertexsPSO, d, guideVertices);
    // Must come after the guides are skinned, since followers are derived from them. It is
    // dispatched over guide vertices, not all vertices; the number of followers per guide reaches
    // the shader as a constant.
    Run(shader, m_UpdateFollowStrandVertexsPSO, d, guideVertices);
}

// Skinned meshes

void HairSimSimulationSkinnedMesh::Initialize(const std::shared_ptr<HairSimData>& data,
                                              const std::shared_ptr<HairSimPartAsset>& part_asset,
                                              const std::shared_ptr<HairSimRuntimeDataSkinnedMesh>& runtime_data) {
    m_data = data;
    m_part_asset = part_asset;
    m_runtime_data_skinned_mesh = runtime_data;
    m_VertexSkinningShader = StrandDispatch::BuiltInShader("NewMaterials/Shaders/HairSim/VertexSkinning");
    m_SkinningVertexsPSO = StrandDispatch::Kernel(*m_VertexSkinningShader, "SkinningVertexs");
}

void HairSimSimulationSkinnedMesh::DoUpdate(float dt) {
    if (m_VertexSkinningShader && m_runtime_data_skinned_mesh && m_runtime_data_skinned_mesh->isUsable())
        RunBoneSkinning(dt);
}

void HairSimSimulationSkinnedMesh::RunBoneSkinning(float /*dt*/) {
    const HairSimRuntimeDataSkinnedMesh& d = *m_runtime_data_skinned_mesh;
    engine::ComputeShader& shader = *m_VertexSkinningShader;
    const int kernel = m_SkinningVertexsPSO;
    d.BindBuffers(shader, kernel);
    // The vertex count is handed over undivided, one group per vertex, where Run packs 64 items
    // into a group. A mesh of 70000 vertices would thus need more than the 65535 groups that
    // Direct3D 11 allows per dimension in one dispatch. A missing position buffer counts as 0
    // vertices.
    StrandDispatch::DispatchSplit(shader, kernel,
                                  d.g_MeshInitialVertexPositions ? d.g_MeshInitialVertexPositions->count() : 0);
}

// Static strands

void HairSimSimulationStrandStatic::Initialize(const std::shared_ptr<HairSimData>& data,
                                               const std::shared_ptr<HairSimPartAsset>& part_asset,
                                               const std::shared_ptr<HairSimRuntimeDataStrandStatic>& runtime_data) {
    m_data = data;
    m_part_asset = part_asset;
    m_runtime_data_strand_static = runtime_data;
    m_SimulationShader = StrandDispatch::BuiltInShader("NewMaterials/Shaders/HairSim/StrandStaticSimulation");
    m_SkinningMasterStrandsPSO = StrandDispatch::Kernel(*m_SimulationShader, "SkinningMasterStrands");
    m_UpdateTangentAndFollowStrandsPSO = StrandDispatch::Kernel(*m_SimulationShader, "UpdateTangentAndFollowStrands");
    m_NormalCenterShader = StrandDispatch::BuiltInShader("NewMaterials/Shaders/HairSim/StrandNormalCenter");
    m_GenerateNormalsByPointCenterPSO = StrandDispatch::Kernel(*m_NormalCenterShader, "GenerateNormalsByPointCenter");
    m_GenerateNormalsByStrandCenterPSO = StrandDispatch::Kernel(*m_NormalCenterShader, "GenerateNormalsByStrandCenter");
}

void HairSimSimulationStrandStatic::DoUpdate(float dt) {
    if (!m_SimulationShader || !m_part_asset || !m_runtime_data_strand_static ||
        !m_runtime_data_strand_static->g_HairVertexPositions || m_part_asset->m_numVerticesPerStrand < 2)
        return;
    // Goes first because the normals are generated from the positions and tangents that this step
    // writes.
    RunSimulation(dt);
    RunGenerateNormalsByNormalCenter();
}

void HairSimSimulationStrandStatic::RunSimulation(float /*dt*/) {
    const HairSimRuntimeDataStrandStatic& d = *m_runtime_data_strand_static;
    engine::ComputeShader& shader = *m_SimulationShader;
    SetStrandSizes(shader, *m_part_asset);
    // Read from the part's physics settings on every update, so a changed value shows in the next
    // frame without another Initialize.
    shader.SetFloat("g_TipSeparationFactor", m_part_asset->m_physicsConfig.tipSeperationFactor);
    shader.SetFloat("g_TipSeparationBase", m_part_asset->m_physicsConfig.tipSeperationBase);
    const int guideVertices = m_part_asset->m_numGuideVertices;
    // The guides have to be placed before the second kernel derives tangents and followers from
    // them.
    Run(shader, m_SkinningMasterStrandsPSO, d, guideVertices);
    Run(shader, m_UpdateTangentAndFollowStrandsPSO, d, guideVertices);
}

void HairSimSimulationStrandStatic::RunGenerateNormalsByNormalCenter() {
    const HairSimRuntimeDataStrandStatic& d = *m_runtime_data_strand_static;
    // The skinning matrices go along so that a point centre moves with the first of them instead
    // of staying at its rest position.
    GenerateNormalsByNormalCenter(*m_NormalCenterShader,
                                  {m_GenerateNormalsByPointCenterPSO, m_GenerateNormalsByStrandCenterPSO},
                                  *m_part_asset, d.g_HairVertexNormalUsed, d.g_HairVertexPositions,
                                  d.g_HairVertexTangents, d.g_HairVertexNormals, d.g_SkinningMatrixs);
}

} // namespace HairSim
