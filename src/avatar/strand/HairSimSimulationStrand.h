#pragma once

#include "core/Types.h"
#include "engine/graphics/ComputeShader.h"

#include <memory>
#include <vector>

namespace HairSim {

class HairSimCollisionMesh;
class HairSimData;
class HairSimPartAsset;
class HairSimRuntimeDataStrand;
class HairSimRuntimeDataStrandMesh;
struct HairSimAssetPhysicsConfig;

/// The strand counts of a part or of a strand skeleton.
struct HairSimStrandCounts {
    int numGuideStrands = 0;
    int numVerticesPerStrand = 0;
    int numFollowStrandsPerGuide = 0;
    int numGuideVertices = 0;
    int numTotalStrands = 0;
    int numTotalVertices = 0;

    /// Strands of fewer than two vertices have nothing to simulate.
    bool simulated() const { return numVerticesPerStrand >= 2 && numGuideVertices > 0; }
};

/// What the strand kernels read besides their buffers, the same for every kernel of a step.
struct HairSimStrandStep {
    HairSimStrandCounts counts;
    const HairSimAssetPhysicsConfig* physics = nullptr;
    float dt = 0;
    /// The hair manager's smoothed step; 0 lets the kernels take `dt`.
    float physicalTimeStep = 0;
    Vec4 wind[4]{};
    /// The frame number from which the strands' flutter counts the frames that the wind vectors carry.
    float windFrameOrigin = 0;
    float bunSideWeight = 0;
    float bunUpperWeight = 0;
    /// The move of the strands' roots since the frame before, which a shock carries down the strands.
    Mat4 rootJump{1};
};

/// The kernels of "StrandSimulation" that strands and strand skeletons share.
struct HairSimStrandKernels {
    int m_InitializeDatasPSO = -1;
    int m_IntegrationAndGlobalShapeConstraintsPSO = -1;
    int m_VelocityShockPropagationPSO = -1;
    int m_LocalShapeConstraintsPSO = -1;
    int m_LengthConstriantsWindAndCollisionPSO = -1;
    int m_UpdateFollowHairVerticesPSO = -1;

    /// Throws when the shader lacks one.
    static HairSimStrandKernels Find(const engine::ComputeShader& shader);
};

/// Sets the twenty-three constants of the strand-simulation kernels on `shader`.
void SetStrandSimulationConstants(engine::ComputeShader& shader, const HairSimStrandStep& step);

/// The two kernels of "StrandNormalCenter".
struct HairSimNormalKernels {
    int byPoint = -1;
    int byStrand = -1;
};

/// Generates the shading normals of a part's strands from its normal centre, one thread per strand, when the part
/// brings none of its own and has a buffer for them. A point centre is in the space of the first of `matrices`.
void GenerateNormalsByNormalCenter(engine::ComputeShader& shader, HairSimNormalKernels kernels,
                                   const HairSimPartAsset& asset, bool normalsUsed,
                                   const Handle<engine::ComputeBuffer>& positions,
                                   const Handle<engine::ComputeBuffer>& tangents,
                                   const Handle<engine::ComputeBuffer>& normals,
                                   const Handle<engine::ComputeBuffer>& matrices);

/// Moves the strands of one hair-strand or fur part, or of the strands of a part with a mesh, every frame on the GPU
/// (see docs/strand-hair.md): wind, integration with global shape matching, velocity shock propagation, local shape,
/// length constraints, follow strands, optionally the pull of the part's strand bones, the collision fields and the
/// generated normals. The buffers are the runtime data's; a part without them, or with strands of fewer than two
/// vertices, dispatches nothing. Main thread only.
class HairSimSimulationStrand {
public:
    HairSimSimulationStrand() = default;
    virtual ~HairSimSimulationStrand() = default;
    HairSimSimulationStrand(const HairSimSimulationStrand&) = delete;
    HairSimSimulationStrand& operator=(const HairSimSimulationStrand&) = delete;

    /// Keeps the three and finds the kernels. Throws when a shader or kernel is missing.
    void Initialize(const std::shared_ptr<HairSimData>& data, const std::shared_ptr<HairSimPartAsset>& part_asset,
                    const std::shared_ptr<HairSimRuntimeDataStrand>& runtime_data);
    /// The buffers are the runtime data's to release.
    void Clear() {}
    /// The next update starts again from the skinned rest.
    void reSimulationObject() { m_need_initialize_datas = true; }

    void DoUpdate(float dt, const std::vector<std::shared_ptr<HairSimCollisionMesh>>& collisionMeshes,
                  bool bSDFCollisionResponse);
    /// The update of the strands of a part with a mesh; `runtime_data` holds that part's strand bones, already
    /// simulated this frame.
    void DoUpdateForStrandWithMesh(float dt, const std::vector<std::shared_ptr<HairSimCollisionMesh>>& collisionMeshes,
                                   bool bSDFCollisionResponse, const HairSimRuntimeDataStrandMesh& runtime_data);

    virtual void SetSimulationBuffers(int kernelId);
    virtual void SetSimulationConstants(float dt);

    HairSimStrandCounts counts() const;
    bool needInitializeDatas() const { return m_need_initialize_datas; }
    const Vec4* windForces() const { return m_windForces; }

    /// The smoothed step of the hair manager, which sets it; 0 until then.
    float physicalTimeStep = 0;

private:
    void ComputeWind(float dt);
    void RunSimulation(float dt, bool updateFollow);
    void RunSimulationForStrandWithMesh(float dt, const HairSimRuntimeDataStrandMesh& runtime_data, bool updateFollow);
    void RunCollision(float dt, const std::vector<std::shared_ptr<HairSimCollisionMesh>>& collisionMeshes);
    void RunGenerateNormalsByNormalCenter();
    bool Runnable() const;

    Handle<engine::ComputeShader> m_SimulationShader;
    HairSimStrandKernels m_kernels;
    int m_StrandBoneConstraintsPSO = -1;
    Handle<engine::ComputeShader> m_NormalCenterShader;
    int m_GenerateNormalsByPointCenterPSO = -1;
    int m_GenerateNormalsByStrandCenterPSO = -1;
    Vec4 m_windForces[4]{};
    float m_windFrameOrigin = 0;
    std::shared_ptr<HairSimData> m_data;
    std::shared_ptr<HairSimRuntimeDataStrand> m_runtime_data_strand;
    std::shared_ptr<HairSimPartAsset> m_part_asset;
    bool m_need_initialize_datas = false;
};

/// Animates a hair mesh by its simulated strand skeleton: the skeleton is simulated like hair strands and pushed out
/// of the collision fields, its vertices become bones, and the mesh is skinned by them into the runtime data's vertex
/// textures. A skeleton without vertices is not simulated, but the mesh is still skinned; a part without its mesh
/// data does nothing. Main thread only.
class HairSimSimulationStrandMesh {
public:
    HairSimSimulationStrandMesh() = default;
    virtual ~HairSimSimulationStrandMesh() = default;
    HairSimSimulationStrandMesh(const HairSimSimulationStrandMesh&) = delete;
    HairSimSimulationStrandMesh& operator=(const HairSimSimulationStrandMesh&) = delete;

    void Initialize(const std::shared_ptr<HairSimData>& data, const std::shared_ptr<HairSimPartAsset>& part_asset,
                    const std::shared_ptr<HairSimRuntimeDataStrandMesh>& runtime_data);
    void Clear() {}
    void reSimulationObject() { m_need_initialize_datas = true; }
    void DoUpdate(float dt, const std::vector<std::shared_ptr<HairSimCollisionMesh>>& collisionMeshes,
                  bool bSDFCollisionResponse);

    virtual void SetSimulationBuffers(int kernelId);
    virtual void SetSimulationConstants(float dt);

    /// The strand skeleton's.
    HairSimStrandCounts counts() const;
    bool needInitializeDatas() const { return m_need_initialize_datas; }
    const Vec4* windForces() const { return m_windForces; }

    float physicalTimeStep = 0;

private:
    void RunSimulation(float dt, bool updateFollow);
    void RunCollision(float dt, const std::vector<std::shared_ptr<HairSimCollisionMesh>>& collisionMeshes);
    void RunBoneSkinning(float dt);

    Handle<engine::ComputeShader> m_SimulationShader;
    HairSimStrandKernels m_kernels;
    Vec4 m_windForces[4]{};
    float m_windFrameOrigin = 0;
    Handle<engine::ComputeShader> m_StrandBonekiningShader;
    int m_CalculateStrandBoneSkinningMatrixsPSO = -1;
    int m_SkinningMeshVertexsPSO = -1;
    std::shared_ptr<HairSimData> m_data;
    std::shared_ptr<HairSimRuntimeDataStrandMesh> m_runtime_data_strand_mesh;
    std::shared_ptr<HairSimPartAsset> m_part_asset;
    bool m_need_initialize_datas = false;
};

} // namespace HairSim
