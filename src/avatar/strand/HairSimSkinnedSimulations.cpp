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

using Binding = std::pair<const char*, const Handle<engine::ComputeBuffer>*>;

void Run(engine::ComputeShader& shader, int kernel, std::initializer_list<Binding> buffers, int items) {
    for (const auto& [name, buffer] : buffers)
        shader.SetBuffer(kernel, name, *buffer);
    shader.Dispatch(kernel, HairSimHelper::ThreadGroupCount(items));
}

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
    m_CalculateStrandToTriangleInitialPNTsPSO = StrandDispatch::Kernel(shader, "CalculateStrandToTriangleInitialPNTs");
    m_CalculateStrandToTriangleBlendShapeInitialPNTsPSO =
        StrandDispatch::Kernel(shader, "CalculateStrandToTriangleBlendShapeInitialPNTs");
    m_CalculateStrandToTriangleBlendShapePNTsPSO =
        StrandDispatch::Kernel(shader, "CalculateStrandToTriangleBlendShapePNTs");
    m_SkinningStrandVertexsPSO = StrandDispatch::Kernel(shader, "SkinningStrandVertexs");
    m_UpdateFollowStrandVertexsPSO = StrandDispatch::Kernel(shader, "UpdateFollowStrandVertexs");
    m_need_initialize_datas = true;
}

void HairSimSimulationSkinnedStrand::DoUpdate(float dt) {
    if (!m_StrandSkinningShader || !m_part_asset || !m_runtime_data_skinned_strand ||
        !m_runtime_data_skinned_strand->isUsable() || m_part_asset->m_numVerticesPerStrand < 2)
        return;
    const bool withBlendShape = m_runtime_data_skinned_strand->m_use_blend_shapes;
    const HairSimBlendShapeBuffers shapes =
        withBlendShape ? m_runtime_data_skinned_strand->blendShapeBuffers() : HairSimBlendShapeBuffers{};
    // Without this frame's shapes the strands keep the shape they last had; before the first they are not placed.
    if (withBlendShape && !shapes.complete() && m_need_initialize_datas)
        return;
    RunStrandSkinning(dt, withBlendShape, shapes);
    if (!withBlendShape || shapes.complete())
        m_need_initialize_datas = false;
}

void HairSimSimulationSkinnedStrand::RunStrandSkinning(float /*dt*/, bool withBlendShape,
                                                       const HairSimBlendShapeBuffers& shapes) {
    const HairSimRuntimeDataSkinnedStrand& d = *m_runtime_data_skinned_strand;
    engine::ComputeShader& shader = *m_StrandSkinningShader;
    SetStrandSizes(shader, *m_part_asset);
    shader.SetInt("g_StrandHaveSkinningDatas", d.g_StrandHaveSkinningDatas ? 1 : 0);
    const int guides = m_part_asset->m_numGuideStrands;
    const int guideVertices = m_part_asset->m_numGuideVertices;
    if (withBlendShape && shapes.complete()) {
        if (m_need_initialize_datas) {
            const int kernel = m_CalculateStrandToTriangleBlendShapeInitialPNTsPSO;
            shader.SetBuffer(kernel, "g_StrandToTriangleInitialVertexNormals", shapes.initialNormals);
            Run(shader, kernel,
                {{"g_StrandToTriangleIndices", &d.g_StrandToTriangleIndices},
                 {"g_StrandToTriangleBarycentric", &d.g_StrandToTriangleBarycentric},
                 {"g_StrandToTriangleVertexIndices", &d.g_StrandToTriangleVertexIndices},
                 {"g_StrandToTriangleInitialStrandNormals", &d.g_StrandToTriangleInitialStrandNormals}},
                guides);
        }
        const int kernel = m_CalculateStrandToTriangleBlendShapePNTsPSO;
        shader.SetBuffer(kernel, "g_StrandToTriangleBlendShapeVertexPositions", shapes.positions);
        shader.SetBuffer(kernel, "g_StrandToTriangleBlendShapeVertexNormals", shapes.normals);
        shader.SetBuffer(kernel, "g_StrandToTriangleBlendShapeVertexTangents", shapes.tangents);
        Run(shader, kernel,
            {{"g_StrandToTriangleIndices", &d.g_StrandToTriangleIndices},
             {"g_StrandToTriangleBarycentric", &d.g_StrandToTriangleBarycentric},
             {"g_StrandToTriangleVertexIndices", &d.g_StrandToTriangleVertexIndices},
             {"g_StrandToTriangleInitialStrandNormals", &d.g_StrandToTriangleInitialStrandNormals},
             {"g_StrandToTriangleStrandNormals", &d.g_StrandToTriangleStrandNormals},
             {"g_StrandToTriangleStrandTangents", &d.g_StrandToTriangleStrandTangents},
             {"g_StrandInitialVertexPositions", &d.g_StrandInitialVertexPositions},
             {"g_StrandInitialVertexPositionsTransformed", &d.g_StrandInitialVertexPositionsTransformed}},
            guides);
    } else if (!withBlendShape && m_need_initialize_datas) {
        Run(shader, m_CalculateStrandToTriangleInitialPNTsPSO,
            {{"g_StrandToTriangleIndices", &d.g_StrandToTriangleIndices},
             {"g_StrandToTriangleBarycentric", &d.g_StrandToTriangleBarycentric},
             {"g_StrandToTriangleVertexIndices", &d.g_StrandToTriangleVertexIndices},
             {"g_StrandToTriangleInitialVertexPositions", &d.g_StrandToTriangleInitialVertexPositions},
             {"g_StrandToTriangleInitialVertexNormals", &d.g_StrandToTriangleInitialVertexNormals},
             {"g_StrandToTriangleInitialVertexTangents", &d.g_StrandToTriangleInitialVertexTangents},
             {"g_StrandToTriangleStrandNormals", &d.g_StrandToTriangleStrandNormals},
             {"g_StrandToTriangleStrandTangents", &d.g_StrandToTriangleStrandTangents},
             {"g_StrandInitialVertexPositions", &d.g_StrandInitialVertexPositions},
             {"g_StrandInitialVertexPositionsTransformed", &d.g_StrandInitialVertexPositionsTransformed}},
            guides);
    }
    Run(shader, m_SkinningStrandVertexsPSO,
        {{"g_StrandToTriangleIndices", &d.g_StrandToTriangleIndices},
         {"g_StrandToTriangleBarycentric", &d.g_StrandToTriangleBarycentric},
         {"g_StrandToTriangleVertexIndices", &d.g_StrandToTriangleVertexIndices},
         {"g_StrandSkinningMatrixs", &d.g_StrandSkinningMatrixs},
         {"g_StrandSkinningDatas", &d.g_StrandSkinningDatas},
         {"g_StrandInitialVertexPositionsTransformed", &d.g_StrandInitialVertexPositionsTransformed},
         {"g_StrandToTriangleStrandNormals", &d.g_StrandToTriangleStrandNormals},
         {"g_StrandToTriangleStrandTangents", &d.g_StrandToTriangleStrandTangents},
         {"g_StrandVertexPositions", &d.g_StrandVertexPositions},
         {"g_StrandVertexNormals", &d.g_StrandVertexNormals},
         {"g_StrandVertexTangents", &d.g_StrandVertexTangents},
         {"g_GrowthL2WRotations", &d.g_GrowthL2WRotations},
         {"g_GrowthPlaneEquations", &d.g_GrowthPlaneEquations}},
        guideVertices);
    Run(shader, m_UpdateFollowStrandVertexsPSO,
        {{"g_StrandFollowRootOffset", &d.g_StrandFollowRootOffset},
         {"g_StrandVertexPositions", &d.g_StrandVertexPositions},
         {"g_StrandVertexNormals", &d.g_StrandVertexNormals},
         {"g_StrandVertexTangents", &d.g_StrandVertexTangents},
         {"g_GrowthL2WRotations", &d.g_GrowthL2WRotations},
         {"g_GrowthPlaneEquations", &d.g_GrowthPlaneEquations}},
        guideVertices);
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
    shader.SetBuffer(kernel, "g_SkinningMatrixs", d.g_MeshSkinningMatrixs);
    shader.SetBuffer(kernel, "g_SkinningDatas", d.g_MeshSkinningDatas);
    shader.SetBuffer(kernel, "g_InitialVertexPositions", d.g_MeshInitialVertexPositions);
    shader.SetBuffer(kernel, "g_InitialVertexNormals", d.g_MeshInitialVertexNormals);
    shader.SetBuffer(kernel, "g_InitialVertexTangents", d.g_MeshInitialVertexTangents);
    shader.SetBuffer(kernel, "g_VertexPositions", d.g_MeshVertexPositions);
    shader.SetBuffer(kernel, "g_VertexNormals", d.g_MeshVertexNormals);
    shader.SetBuffer(kernel, "g_VertexTangents", d.g_MeshVertexTangents);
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
    RunSimulation(dt);
    RunGenerateNormalsByNormalCenter();
}

void HairSimSimulationStrandStatic::RunSimulation(float /*dt*/) {
    const HairSimRuntimeDataStrandStatic& d = *m_runtime_data_strand_static;
    engine::ComputeShader& shader = *m_SimulationShader;
    SetStrandSizes(shader, *m_part_asset);
    shader.SetFloat("g_TipSeparationFactor", m_part_asset->m_physicsConfig.tipSeperationFactor);
    shader.SetFloat("g_TipSeparationBase", m_part_asset->m_physicsConfig.tipSeperationBase);
    const int guideVertices = m_part_asset->m_numGuideVertices;
    Run(shader, m_SkinningMasterStrandsPSO,
        {{"g_SkinningMatrixs", &d.g_SkinningMatrixs},
         {"g_SkinningDatas", &d.g_SkinningDatas},
         {"g_InitialHairPositions", &d.g_InitialHairPositions},
         {"g_HairVertexPositions", &d.g_HairVertexPositions},
         {"g_GrowthL2WRotations", &d.g_GrowthL2WRotations},
         {"g_GrowthPlaneEquations", &d.g_GrowthPlaneEquations}},
        guideVertices);
    Run(shader, m_UpdateTangentAndFollowStrandsPSO,
        {{"g_StrandFollowRootOffset", &d.g_StrandFollowRootOffset},
         {"g_HairVertexPositions", &d.g_HairVertexPositions},
         {"g_HairVertexTangents", &d.g_HairVertexTangents},
         {"g_GrowthL2WRotations", &d.g_GrowthL2WRotations},
         {"g_GrowthPlaneEquations", &d.g_GrowthPlaneEquations}},
        guideVertices);
}

void HairSimSimulationStrandStatic::RunGenerateNormalsByNormalCenter() {
    const HairSimRuntimeDataStrandStatic& d = *m_runtime_data_strand_static;
    GenerateNormalsByNormalCenter(*m_NormalCenterShader,
                                  {m_GenerateNormalsByPointCenterPSO, m_GenerateNormalsByStrandCenterPSO},
                                  *m_part_asset, d.g_HairVertexNormalUsed, d.g_HairVertexPositions,
                                  d.g_HairVertexTangents, d.g_HairVertexNormals, d.g_SkinningMatrixs);
}

} // namespace HairSim
