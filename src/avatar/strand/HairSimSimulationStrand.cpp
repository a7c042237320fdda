/*
 * Runs a frame of hair simulation as a chain of compute dispatches, for free strands and for the
 * strand skeleton that carries a mesh. Both work out the wind, choose a collision field for the
 * length constraints, write the constants and run the same solver steps; collision then pushes
 * vertices out and restores the lengths. Strands end with generated normals, skeletons with the
 * skinning of their mesh. Positions pass from kernel to kernel in the buffers of the runtime data,
 * so the order of the dispatches is part of the algorithm. Constants stay on the shader between
 * dispatches, and Initialize has to come before any update.
 */
#include "avatar/strand/HairSimSimulationStrand.h"

#include "avatar/strand/HairSimCollisionMesh.h"
#include "avatar/strand/HairSimData.h"
#include "avatar/strand/HairSimHelper.h"
#include "avatar/strand/HairSimRuntimeDataStrand.h"
#include "avatar/strand/HairSimRuntimeDataStrandMesh.h"
#include "avatar/strand/StrandDispatch.h"
#include "hair/HairSimPartAsset.h"
#include "hair/HairSimRandomWind.h"

#include <algorithm>

namespace HairSim {

namespace {

constexpr const char* kSimulationShader = "NewMaterials/Shaders/HairSim/StrandSimulation";
constexpr const char* kNormalCenterShader = "NewMaterials/Shaders/HairSim/StrandNormalCenter";
constexpr const char* kStrandBoneSkinningShader = "NewMaterials/Shaders/HairSim/StrandBoneSkinning";

// Serves the part asset and the strand skeleton alike, as both carry members of these names. The
// braces fill HairSimStrandCounts by position, so the order has to follow the struct's
// declaration: two swapped counts would still compile.
template <class Strands>
HairSimStrandCounts CountsOf(const Strands& s) {
    return {s.m_numGuideStrands,  s.m_numVerticesPerStrand, s.m_numFollowStrandsPerGuide,
            s.m_numGuideVertices, s.m_numTotalStrands,      s.m_numTotalVertices};
}

/// Dispatches `kernel` for `items` items, 64 to a group, after binding its buffers.
void DispatchStrandKernel(engine::ComputeShader& shader, int kernel, const HairSimRuntimeData& data, int items) {
    // Buffers are bound to a kernel, not to the shader as a whole, so they are bound again for the
    // kernel about to run.
    data.BindBuffers(shader, kernel);
    shader.Dispatch(kernel, HairSimHelper::ThreadGroupCount(items));
}

/// The simulation steps that strands and strand skeletons share, in order.
void RunStrandSteps(engine::ComputeShader& shader, const HairSimStrandKernels& k, const HairSimRuntimeData& data,
                    const HairSimStrandCounts& counts, const HairSimAssetPhysicsConfig& physics, bool initialize,
                    bool updateFollow) {
    // Requested in the first completed update after Initialize; it has to precede the integration,
    // which works on the same buffers.
    if (initialize)
        DispatchStrandKernel(shader, k.m_InitializeDatasPSO, data, counts.numGuideVertices);
    // The item count differs between the steps: some get a thread for each guide vertex, others
    // for each guide strand. With 10 guide strands of 16 vertices that is 160 items in 3 groups
    // against 10 items in 1 group.
    DispatchStrandKernel(shader, k.m_IntegrationAndGlobalShapeConstraintsPSO, data, counts.numGuideVertices);
    DispatchStrandKernel(shader, k.m_VelocityShockPropagationPSO, data, counts.numGuideStrands);
    // Each round is a dispatch of its own and works on the result of the round before; a setting
    // of 0 skips the step. The iterations of the length constraints are handed to the shader as a
    // constant instead, and their kernel is dispatched once.
    for (int i = 0; i < physics.localShapeConstraintIterations; ++i)
        DispatchStrandKernel(shader, k.m_LocalShapeConstraintsPSO, data, counts.numGuideStrands);
    DispatchStrandKernel(shader, k.m_LengthConstriantsWindAndCollisionPSO, data, counts.numGuideVertices);
    // Followers are placed from the guides, so a caller that still moves the guides passes false
    // and has to dispatch this kernel itself afterwards.
    if (updateFollow)
        DispatchStrandKernel(shader, k.m_UpdateFollowHairVerticesPSO, data, counts.numGuideVertices);
}

/// Sets the four wind vectors and returns the frame from which the flutter counts.
float ComputeWind(const std::shared_ptr<HairSimRandomWind>& wind, float dt, float strength, Vec4 (&forces)[4]) {
    // Without a wind object the vectors are left as the caller holds them, not zeroed, and the
    // flutter counts from frame 0.
    if (!wind)
        return 0;
    wind->CalculateWindForce4(dt, strength, forces[0], forces[1], forces[2], forces[3]);
    return static_cast<float>(wind->startFrame());
}

/// Pushes the vertices from `first` up to `vertices` out of the collision fields.
void Collide(const std::vector<std::shared_ptr<HairSimCollisionMesh>>& meshes, float dt, const HairSimStrandCounts& c,
             int vertices, const Handle<engine::ComputeBuffer>& positions,
             const Handle<engine::ComputeBuffer>& previous, int first = 0) {
    // Walks a copy of the list, which holds a reference to each mesh while its field is applied,
    // whatever happens to the caller's list meanwhile. Every mesh gets its turn, each working on
    // the positions that the one before has left.
    for (const auto& mesh : std::vector(meshes))
        if (mesh)
            mesh->ApplySDF(dt, vertices, c.numVerticesPerStrand, positions, previous, first);
}

const std::vector<std::shared_ptr<HairSimCollisionMesh>>& NoMeshes() {
    // A static list lets callers choose between it and their own list in a conditional expression
    // by reference, without copying a vector each frame.
    static const std::vector<std::shared_ptr<HairSimCollisionMesh>> none;
    return none;
}

/// Binds the first of `meshes` that has a field to `kernel`, and sets `flag` to whether one was bound.
void KeepOutOfField(engine::ComputeShader& shader, int kernel, const char* flag,
                    const std::vector<std::shared_ptr<HairSimCollisionMesh>>& meshes) {
    // The search binds as it goes: any_of stops at the first mesh whose BindField succeeds, so the
    // kernel gets at most one field. Null entries and meshes without a field are passed over.
    const bool bound =
        std::ranges::any_of(meshes, [&](const auto& mesh) { return mesh && mesh->BindField(shader, kernel); });
    // Written as 1 or 0 on every call, since a 1 from an earlier frame would otherwise stay on the
    // shader when no field is bound.
    shader.SetInt(flag, bound);
}

/// Has the length constraints keep the vertices out of the first of `meshes` that has a field, or of none.
void KeepLengthsOutOf(engine::ComputeShader& shader, const HairSimStrandKernels& k,
                      const std::vector<std::shared_ptr<HairSimCollisionMesh>>& meshes) {
    // The length kernel runs inside the shared steps and again after a collision, so the field has
    // to be chosen before the first of these dispatches.
    KeepOutOfField(shader, k.m_LengthConstriantsWindAndCollisionPSO, "g_LengthsKeepOutOfField", meshes);
}

/// Pushes the vertices out of the collision fields; then sets back to the rest lengths what the pushes (and, before
/// them, the pull towards the strand bones) have stretched, without blowing the wind a second time, sliding each
/// vertex that the constraints bring near the body out of the first field along the surface, and places the
/// followers anew from their guides. With `pushFollowers` it pushes the followers once more, so that they leave the
/// body as guides do; the guides are outside by then, and that push leaves them alone, so that they keep the lengths
/// that the constraints have just given them. The first push leaves the followers, which are placed anew before the
/// second, alone. A strand skeleton, whose followers carry no mesh, needs no such push.
template <class RuntimeData>
void CollideKeepingLengths(engine::ComputeShader& shader, const HairSimStrandKernels& k, const RuntimeData& data,
                           const HairSimStrandCounts& counts,
                           const std::vector<std::shared_ptr<HairSimCollisionMesh>>& meshes, float dt,
                           bool pushFollowers) {
    // Guides lie before followers in the buffer. With 160 guide vertices out of 640, a first push
    // with `pushFollowers` covers 0 to 159 and the second one 160 to 639; without it, this single
    // push covers all 640.
    Collide(meshes, dt, counts, pushFollowers ? counts.numGuideVertices : counts.numTotalVertices,
            data.g_HairVertexPositions, data.g_HairVertexPositionsPrev);
    // The length kernel also blows the wind, so zero vectors leave it the constraints alone. The
    // zeros stay on the shader until SetStrandSimulationConstants writes the wind again, which has
    // to happen before the next regular step.
    for (const char* name : {"g_Wind", "g_Wind1", "g_Wind2", "g_Wind3"})
        shader.SetVector(name, Vec4(0));
    KeepLengthsOutOf(shader, k, meshes);
    DispatchStrandKernel(shader, k.m_LengthConstriantsWindAndCollisionPSO, data, counts.numGuideVertices);
    // This is the follower placement that the callers left out of the earlier steps when they knew
    // that a collision would follow. It has to come after the constraints, or the followers would
    // copy guides that are yet to move.
    DispatchStrandKernel(shader, k.m_UpdateFollowHairVerticesPSO, data, counts.numGuideVertices);
    if (pushFollowers)
        Collide(meshes, dt, counts, counts.numTotalVertices, data.g_HairVertexPositions, data.g_HairVertexPositionsPrev,
                counts.numGuideVertices);
}

// Gathers what the constants need from the part, the hair data and the frame. The step points at
// the asset's physics settings rather than copying them, so it must not outlive the asset; the
// callers use it up within one call.
HairSimStrandStep StepOf(const HairSimStrandCounts& counts, const HairSimPartAsset& asset, const HairSimData* data,
                         float dt, float physicalTimeStep, const Vec4 (&wind)[4], float windFrameOrigin) {
    HairSimStrandStep step{counts, &asset.m_physicsConfig, dt, physicalTimeStep};
    std::copy(std::begin(wind), std::end(wind), step.wind);
    step.windFrameOrigin = windFrameOrigin;
    // Without hair data the bun weights and the root jump keep the defaults of HairSimStrandStep.
    if (data) {
        step.bunSideWeight = data->m_bun_side_weight;
        step.bunUpperWeight = data->m_bun_upper_weight;
        step.rootJump = data->m_root_jump;
    }
    return step;
}

} // namespace

HairSimStrandKernels HairSimStrandKernels::Find(const engine::ComputeShader& shader) {
    using StrandDispatch::Kernel;
    // The indices go into the struct by position, so this order has to match its declaration. The
    // names are looked up as text and must be spelled as in the shader, "Constriants" included.
    return {Kernel(shader, "InitializeDatas"),
            Kernel(shader, "IntegrationAndGlobalShapeConstraints"),
            Kernel(shader, "VelocityShockPropagation"),
            Kernel(shader, "LocalShapeConstraints"),
            Kernel(shader, "LengthConstriantsWindAndCollision"),
            Kernel(shader, "UpdateFollowHairVertices")};
}

// Writes the constants that the solver kernels share, for strands and skeletons alike. Both use
// the same shader path with different counts and wind, so each simulation sets the whole group
// before its own dispatches and relies on nothing left from earlier.
void SetStrandSimulationConstants(engine::ComputeShader& shader, const HairSimStrandStep& step) {
    // `physics` is a pointer that a step may lack, and nearly everything below reads through it,
    // so it is checked before the first constant is written.
    const HairSimAssetPhysicsConfig& p = Require(step.physics, "The physics settings");
    const HairSimStrandCounts& c = step.counts;
    shader.SetVector("g_Wind", step.wind[0]);
    shader.SetVector("g_Wind1", step.wind[1]);
    shader.SetVector("g_Wind2", step.wind[2]);
    shader.SetVector("g_Wind3", step.wind[3]);
    shader.SetFloat("g_WindFrameOrigin", step.windFrameOrigin);
    shader.SetFloat("g_Damping", p.damping);
    shader.SetFloat("g_LocalStiffness", p.stiffnessForLocalShapeMatching);
    shader.SetFloat("g_GlobalStiffness", p.stiffnessForGlobalShapeMatching);
    shader.SetFloat("g_GlobalRange", p.globalShapeMatchingEffectiveRange);
    shader.SetFloat("g_VelocityShockPropogation", p.velocityShockPropogation);
    shader.SetFloat("g_VSPAccelThreshold", p.VSPAccelThreshold);
    shader.SetInt("g_LengthConstraintIterations", p.lengthConstraintIterations);
    shader.SetInt("g_LocalConstraintIterations", p.localShapeConstraintIterations);
    // Kernels dispatched by vertex handle whole strands in a group, so the shader has to know how
    // many fit, which depends on the vertices per strand.
    shader.SetInt("g_NumOfStrandsPerThreadGroup", HairSimHelper::StrandsPerThreadGroup(c.numVerticesPerStrand));
    shader.SetInt("g_NumFollowHairsPerGuideHair", c.numFollowStrandsPerGuide);
    shader.SetInt("g_NumTotalStrands", c.numTotalStrands);
    shader.SetInt("g_NumTotalVertices", c.numTotalVertices);
    shader.SetFloat("g_GravityMagnitude", p.gravityMagnitude);
    // The frame's `dt` and the simulation's own `physicalTimeStep` are separate constants:
    // changing one leaves the other as it was.
    shader.SetFloat("g_TimeStep", step.dt);
    shader.SetFloat("g_PhysicalTimeStep", step.physicalTimeStep);
    shader.SetFloat("g_TipSeparationFactor", p.tipSeperationFactor);
    shader.SetFloat("g_TipSeparationBase", p.tipSeperationBase);
    shader.SetFloat("g_BunSideWeight", step.bunSideWeight);
    shader.SetFloat("g_BunUpperWeight", step.bunUpperWeight);
    shader.SetMatrix("g_RootJump", step.rootJump);
}

void GenerateNormalsByNormalCenter(engine::ComputeShader& shader, HairSimNormalKernels kernels,
                                   const HairSimPartAsset& asset, bool normalsUsed,
                                   const Handle<engine::ComputeBuffer>& positions,
                                   const Handle<engine::ComputeBuffer>& tangents,
                                   const Handle<engine::ComputeBuffer>& normals,
                                   const Handle<engine::ComputeBuffer>& matrices) {
    // Generated normals are for parts that bring none of their own: the asset must not have
    // normals, the runtime data must use them and have a buffer for them, and a centre must be
    // given. Otherwise the normal buffer is left as it is.
    if (asset.m_normal_used || !normalsUsed || !normals || !asset.m_normal_center_data)
        return;
    const HairSimStrandCounts c = CountsOf(asset);
    // The normal kernels belong to another shader than the solver, so the counts set there do not
    // reach them and are set again here.
    shader.SetInt("g_NumOfStrandsPerThreadGroup", HairSimHelper::StrandsPerThreadGroup(c.numVerticesPerStrand));
    shader.SetInt("g_NumFollowHairsPerGuideHair", c.numFollowStrandsPerGuide);
    shader.SetInt("g_NumTotalStrands", c.numTotalStrands);
    shader.SetInt("g_NumTotalVertices", c.numTotalVertices);
    const HairSimAssetNormalCenterData& centre = *asset.m_normal_center_data;
    int kernel = -1;
    // The two kinds of centre use different kernels. A strand centre is named by its index and can
    // be read from the positions bound below; a point is a fixed value and gets the bone matrices
    // with it.
    if (centre.m_type == EHairSimNormalCenterType::EHSNCT_Strand) {
        shader.SetInt("g_NormalCenterStrandIndex", centre.m_strand_index);
        kernel = kernels.byStrand;
    } else if (centre.m_type == EHairSimNormalCenterType::EHSNCT_Point) {
        // The w of 1 marks a position, so that a matrix applied to it moves it as well as turning
        // it.
        shader.SetVector("g_NormalCenterPoint", Vec4(centre.m_point, 1));
        shader.SetBuffer(kernels.byPoint, "g_SkinningMatrixs", matrices);
        kernel = kernels.byPoint;
    } else {
        // Any other type of centre generates nothing, and no kernel is dispatched with the index
        // of -1.
        return;
    }
    shader.SetBuffer(kernel, "g_HairVertexPositions", positions);
    shader.SetBuffer(kernel, "g_HairVertexTangents", tangents);
    shader.SetBuffer(kernel, "g_GeneratedVertexNormals", normals);
    // One item for each strand, followers included, since followers are drawn with normals too.
    shader.Dispatch(kernel, HairSimHelper::ThreadGroupCount(c.numTotalStrands));
}

// Strands

void HairSimSimulationStrand::Initialize(const std::shared_ptr<HairSimData>& data,
                                         const std::shared_ptr<HairSimPartAsset>& part_asset,
                                         const std::shared_ptr<HairSimRuntimeDataStrand>& runtime_data) {
    m_data = data;
    m_part_asset = part_asset;
    m_runtime_data_strand = runtime_data;
    // Asks for the initializing kernel in the next update that runs, so that new runtime data does
    // not start from a state left by the previous part.
    m_need_initialize_datas = true;
    m_SimulationShader = StrandDispatch::BuiltInShader(kSimulationShader);
    // Kernel indices are valid for the shader they were looked up in, so they are fetched again
    // whenever the shader is.
    m_kernels = HairSimStrandKernels::Find(*m_SimulationShader);
    m_StrandBoneConstraintsPSO = StrandDispatch::Kernel(*m_SimulationShader, "StrandBoneConstraints");
    m_NormalCenterShader = StrandDispatch::BuiltInShader(kNormalCenterShader);
    m_GenerateNormalsByPointCenterPSO = StrandDispatch::Kernel(*m_NormalCenterShader, "GenerateNormalsByPointCenter");
    m_GenerateNormalsByStrandCenterPSO = StrandDispatch::Kernel(*m_NormalCenterShader, "GenerateNormalsByStrandCenter");
}

HairSimStrandCounts HairSimSimulationStrand::counts() const {
    // Without a part asset the counts are those of a default HairSimStrandCounts.
    return m_part_asset ? CountsOf(*m_part_asset) : HairSimStrandCounts{};
}

bool HairSimSimulationStrand::Runnable() const {
    // The steps behind this check dereference the shader, the runtime data and the part asset
    // without asking again, so both update methods call it first.
    return m_SimulationShader && m_runtime_data_strand && m_runtime_data_strand->g_HairVertexPositions &&
           counts().simulated();
}

void HairSimSimulationStrand::ComputeWind(float dt) {
    // The namespace has to be spelled out: inside the class the plain name finds this member,
    // which hides the free function.
    m_windFrameOrigin = HairSim::ComputeWind(m_runtime_data_strand->m_random_wind, dt,
                                             m_part_asset->m_physicsConfig.windStrength, m_windForces);
}

void HairSimSimulationStrand::DoUpdate(float dt,
                                       const std::vector<std::shared_ptr<HairSimCollisionMesh>>& collisionMeshes,
                                       bool bSDFCollisionResponse) {
    if (!Runnable())
        return;
    // The wind comes first because the constants written in RunSimulation read the vectors and the
    // frame origin that it stores.
    ComputeWind(dt);
    // With the collision response off, the empty list clears the flag, so that the length
    // constraints drop a field chosen in an earlier frame.
    KeepLengthsOutOf(*m_SimulationShader, m_kernels, bSDFCollisionResponse ? collisionMeshes : NoMeshes());
    // The collision places the followers anew from the guides that it has moved.
    const bool colliding = bSDFCollisionResponse && !collisionMeshes.empty();
    RunSimulation(dt, !colliding);
    if (colliding) {
        RunCollision(dt, collisionMeshes);
    }
    // The normals are made last, from the positions and tangents that the simulation and the
    // collision have left.
    RunGenerateNormalsByNormalCenter();
    // Cleared at the end of a completed update: a frame turned away by Runnable leaves the request
    // standing for the next one.
    m_need_initialize_datas = false;
}

// Like DoUpdate, with a pull towards the strand skeleton between the solver and the collision. It
// reads the skeleton's buffers as they are at that moment, so the skeleton has to be simulated
// first for the pull to aim at this frame's bones.
void HairSimSimulationStrand::DoUpdateForStrandWithMesh(
    float dt, const std::vector<std::shared_ptr<HairSimCollisionMesh>>& collisionMeshes, bool bSDFCollisionResponse,
    const HairSimRuntimeDataStrandMesh& runtime_data) {
    if (!Runnable())
        return;
    ComputeWind(dt);
    KeepLengthsOutOf(*m_SimulationShader, m_kernels, bSDFCollisionResponse ? collisionMeshes : NoMeshes());
    // The followers wait, because the pull towards the bones moves the guides once more.
    RunSimulation(dt, false);
    const bool colliding = bSDFCollisionResponse && !collisionMeshes.empty();
    // The followers are placed after the pull, unless a collision comes next and places them
    // itself. Either way they are placed once in the frame after the guides have moved for the
    // last time.
    RunSimulationForStrandWithMesh(dt, runtime_data, !colliding);
    if (colliding) {
        RunCollision(dt, collisionMeshes);
    }
    RunGenerateNormalsByNormalCenter();
    m_need_initialize_datas = false;
}

void HairSimSimulationStrand::SetSimulationBuffers(int kernelId) {
    m_runtime_data_strand->BindBuffers(*m_SimulationShader, kernelId);
}

void HairSimSimulationStrand::SetSimulationConstants(float dt) {
    SetStrandSimulationConstants(*m_SimulationShader, StepOf(counts(), *m_part_asset, m_data.get(), dt,
                                                             physicalTimeStep, m_windForces, m_windFrameOrigin));
}

void HairSimSimulationStrand::RunSimulation(float dt, bool updateFollow) {
    SetSimulationConstants(dt);
    RunStrandSteps(*m_SimulationShader, m_kernels, *m_runtime_data_strand, counts(), m_part_asset->m_physicsConfig,
                   m_need_initialize_datas, updateFollow);
}

void HairSimSimulationStrand::RunSimulationForStrandWithMesh(float dt, const HairSimRuntimeDataStrandMesh& bones,
                                                             bool updateFollow) {
    SetSimulationConstants(dt);
    const HairSimRuntimeDataStrand& own = *m_runtime_data_strand;
    // The skeleton's sizes come from the skinning record of the part, while its positions come
    // from the runtime data of the strand mesh; the two have to describe the same skeleton.
    const auto& skinning = m_part_asset->m_mesh_skinning_data;
    // Without a simulated skeleton there are no bone positions to pull towards.
    if (own.g_ConstrainedWithStrandBoneUsed && own.g_ConstrainedBoneStrandIndexs && bones.g_HairVertexPositions &&
        skinning && skinning->m_strandSkeletonData) {
        const HairSimAssetStrandData& skeleton = *skinning->m_strandSkeletonData;
        engine::ComputeShader& shader = *m_SimulationShader;
        const int kernel = m_StrandBoneConstraintsPSO;
        // The strands' own buffers are bound first, and the skeleton's are added under names of
        // their own, so one kernel sees both sets.
        SetSimulationBuffers(kernel);
        shader.SetFloat("g_ConstrainedIntensity", m_part_asset->m_physicsConfig.constrainedIntensityWithStrandBone);
        shader.SetInt("g_StrandBoneNumTotalStrands", skeleton.m_numTotalStrands);
        shader.SetInt("g_StrandBoneNumBonePerStrand", skeleton.m_numVerticesPerStrand);
        // The kernel gets the skeleton at rest and as simulated, which together tell how far each
        // bone has moved.
        shader.SetBuffer(kernel, "g_StrandBoneInitialPositions", bones.g_InitialHairPositions);
        shader.SetBuffer(kernel, "g_StrandBonePositions", bones.g_HairVertexPositions);
        shader.SetBuffer(kernel, "g_StrandBoneRestLengths", bones.g_HairRestLengthSRV);
        // Guide strands alone are pulled; followers take over the movement when they are placed
        // from their guides.
        shader.Dispatch(kernel, HairSimHelper::ThreadGroupCount(counts().numGuideStrands));
    }
    // Stands outside the condition above because RunSimulation has left the followers out: they
    // need placing even when there is no skeleton to pull towards.
    if (updateFollow)
        DispatchStrandKernel(*m_SimulationShader, m_kernels.m_UpdateFollowHairVerticesPSO, own,
                             counts().numGuideVertices);
}

void HairSimSimulationStrand::RunCollision(float dt,
                                           const std::vector<std::shared_ptr<HairSimCollisionMesh>>& collisionMeshes) {
    // Followers are pushed too, as they are hair that is seen, and placing them beside a guide
    // outside the body can put them inside it.
    CollideKeepingLengths(*m_SimulationShader, m_kernels, *m_runtime_data_strand, counts(), collisionMeshes, dt, true);
}

void HairSimSimulationStrand::RunGenerateNormalsByNormalCenter() {
    const HairSimRuntimeDataStrand& d = *m_runtime_data_strand;
    GenerateNormalsByNormalCenter(*m_NormalCenterShader,
                                  {m_GenerateNormalsByPointCenterPSO, m_GenerateNormalsByStrandCenterPSO},
                                  *m_part_asset, d.g_HairVertexNormalUsed, d.g_HairVertexPositions,
                                  d.g_HairVertexTangents, d.g_HairVertexNormals, d.g_BoneSkinningMatrix);
}

// Strand meshes

void HairSimSimulationStrandMesh::Initialize(const std::shared_ptr<HairSimData>& data,
                                             const std::shared_ptr<HairSimPartAsset>& part_asset,
                                             const std::shared_ptr<HairSimRuntimeDataStrandMesh>& runtime_data) {
    m_data = data;
    m_part_asset = part_asset;
    m_runtime_data_strand_mesh = runtime_data;
    m_need_initialize_datas = true;
    m_SimulationShader = StrandDispatch::BundledShader(kSimulationShader);
    m_kernels = HairSimStrandKernels::Find(*m_SimulationShader);
    m_StrandBonekiningShader = StrandDispatch::BundledShader(kStrandBoneSkinningShader);
    // These two kernels come from the skinning shader and those in `m_kernels` from the simulation
    // shader; an index is meaningless on the other one.
    m_CalculateStrandBoneSkinningMatrixsPSO =
        StrandDispatch::Kernel(*m_StrandBonekiningShader, "CalculateStrandBoneSkinningMatrixs");
    m_SkinningMeshVertexsPSO = StrandDispatch::Kernel(*m_StrandBonekiningShader, "SkinningMeshVertexs");
}

HairSimStrandCounts HairSimSimulationStrandMesh::counts() const {
    if (!m_part_asset || !m_part_asset->m_mesh_skinning_data ||
        !m_part_asset->m_mesh_skinning_data->m_strandSkeletonData)
        return {};
    // The counts are the skeleton's, not those of the part's own strands, which a part may have
    // besides its mesh.
    return CountsOf(*m_part_asset->m_mesh_skinning_data->m_strandSkeletonData);
}

void HairSimSimulationStrandMesh::DoUpdate(float dt,
                                           const std::vector<std::shared_ptr<HairSimCollisionMesh>>& collisionMeshes,
                                           bool bSDFCollisionResponse) {
    // Without a mesh to draw the whole update is skipped, and the request for initializing stays
    // set.
    if (!m_SimulationShader || !m_runtime_data_strand_mesh || !m_runtime_data_strand_mesh->isUsable())
        return;
    // A skeleton without vertices has no buffers and nothing to simulate; the mesh follows its other bones.
    if (m_runtime_data_strand_mesh->g_HairVertexPositions && counts().simulated()) {
        m_windFrameOrigin = HairSim::ComputeWind(m_runtime_data_strand_mesh->m_random_wind, dt,
                                                 m_part_asset->m_physicsConfig.windStrength, m_windForces);
        KeepLengthsOutOf(*m_SimulationShader, m_kernels, bSDFCollisionResponse ? collisionMeshes : NoMeshes());
        const bool colliding = bSDFCollisionResponse && !collisionMeshes.empty();
        RunSimulation(dt, !colliding);
        if (colliding)
            RunCollision(dt, collisionMeshes);
    }
    // The skeleton is out of the body now, but the mesh that it carries reaches beyond it: its vertices are kept out
    // as they are skinned.
    KeepOutOfField(*m_StrandBonekiningShader, m_SkinningMeshVertexsPSO, "g_MeshKeepOutOfField",
                   bSDFCollisionResponse ? collisionMeshes : NoMeshes());
    // Runs whether or not the skeleton was simulated, and after the collision, so that the mesh is
    // skinned with the final bone positions.
    RunBoneSkinning(dt);
    m_need_initialize_datas = false;
}

void HairSimSimulationStrandMesh::SetSimulationBuffers(int kernelId) {
    m_runtime_data_strand_mesh->BindBuffers(*m_SimulationShader, kernelId);
}

void HairSimSimulationStrandMesh::SetSimulationConstants(float dt) {
    SetStrandSimulationConstants(*m_SimulationShader, StepOf(counts(), *m_part_asset, m_data.get(), dt,
                                                             physicalTimeStep, m_windForces, m_windFrameOrigin));
}

void HairSimSimulationStrandMesh::RunSimulation(float dt, bool updateFollow) {
    SetSimulationConstants(dt);
    RunStrandSteps(*m_SimulationShader, m_kernels, *m_runtime_data_strand_mesh, counts(), m_part_asset->m_physicsConfig,
                   m_need_initialize_datas, updateFollow);
}

void HairSimSimulationStrandMesh::RunCollision(
    float dt, const std::vector<std::shared_ptr<HairSimCollisionMesh>>& collisionMeshes) {
    if (collisionMeshes.empty())
        return;
    // The followers are covered by the single push over all vertices and are then placed anew from
    // the guides.
    CollideKeepingLengths(*m_SimulationShader, m_kernels, *m_runtime_data_strand_mesh, counts(), collisionMeshes, dt,
                          false);
}

// Skins the mesh in two dispatches: the first turns the simulated skeleton into a matrix for each
// strand bone, the second moves the mesh's vertices by these and by the matrices of its other
// bones, and writes the results into three textures.
void HairSimSimulationStrandMesh::RunBoneSkinning(float /*dt*/) {
    const HairSimRuntimeDataStrandMesh& d = *m_runtime_data_strand_mesh;
    engine::ComputeShader& shader = *m_StrandBonekiningShader;
    const HairSimStrandCounts c = counts();
    shader.SetInt("g_NumOfStrandsPerThreadGroup", HairSimHelper::StrandsPerThreadGroup(c.numVerticesPerStrand));
    shader.SetInt("g_NumFollowHairsPerGuideHair", c.numFollowStrandsPerGuide);
    shader.SetInt("g_NumTotalStrands", c.numTotalStrands);
    shader.SetInt("g_NumTotalVertices", c.numTotalVertices);
    shader.SetVector("g_MeshRootWorldPosition", Vec4(d.g_MeshRootWorldPosition, 1));
    const Quat& r = d.g_MeshRootWorldRotation;
    // Packed by member name, so that the shader receives x, y, z and then w, however Quat stores
    // them.
    shader.SetVector("g_MeshRootWorldRotation", Vec4(r.x, r.y, r.z, r.w));
    // The bone matrices are made relative to the root's rest, so the root of this frame is set before them.
    shader.SetMatrix("g_MeshRootSkinningMatrix", d.g_MeshRootSkinningMatrix);
    // Without a simulated skeleton there are no bone matrices to make, and the mesh is skinned
    // with what its matrix buffers already hold.
    if (d.g_HairVertexPositions && c.numTotalVertices > 0) {
        const int bones = m_CalculateStrandBoneSkinningMatrixsPSO;
        d.BindBuffers(shader, bones);
        // The skinning shader reads the same positions under another name, so they are bound once
        // more by hand.
        shader.SetBuffer(bones, "g_StrandBonePositions", d.g_HairVertexPositions);
        // A thread for every strand of the skeleton, followers included, whose matrices would stay unwritten else.
        shader.Dispatch(bones, HairSimHelper::ThreadGroupCount(c.numTotalStrands));
    }
    // Has to follow the bone kernel, whose matrices it reads. A missing buffer of rest positions
    // counts as 0 vertices; otherwise the buffer's element count gives the number of items, so 130
    // vertices take 3 groups.
    const int mesh = m_SkinningMeshVertexsPSO;
    d.BindBuffers(shader, mesh);
    // The results go to the textures with which the engine mesh is drawn, so they need not be read
    // back to the CPU.
    shader.SetTexture(mesh, "g_MeshVertexPositions", d.g_MeshVertexPositions);
    shader.SetTexture(mesh, "g_MeshVertexNormals", d.g_MeshVertexNormals);
    shader.SetTexture(mesh, "g_MeshVertexTangents", d.g_MeshVertexTangents);
    // 64 vertices to a group, in as many groups as that takes.
    StrandDispatch::DispatchSplit(
        shader, mesh,
        HairSimHelper::ThreadGroupCount(d.g_MeshInitialVertexPositions ? d.g_MeshInitialVertexPositions->count() : 0));
}

} // namespace HairSim
