#pragma once

#include "core/Types.h"
#include "engine/graphics/ComputeShader.h"

#include <memory>

namespace HairSim {

class HairSimData;
class HairSimPartAsset;
class HairSimRuntimeDataSkinnedMesh;
class HairSimRuntimeDataSkinnedStrand;
class HairSimRuntimeDataStrandStatic;
struct HairSimBlendShapeBuffers;

/// Fine hair: strands that stand on the triangles of a mesh and are carried by its skinning and, for a part that
/// follows a blend-shape animator, by the shaped triangles. The attachment frames are computed in the first update
/// after Initialize or reSimulationObject. A part without its buffers, or with strands of fewer than two vertices,
/// dispatches nothing; in a frame in which the animator has no buffers the strands keep their last shape. Main thread
/// only.
class HairSimSimulationSkinnedStrand {
public:
    void Initialize(const std::shared_ptr<HairSimData>& data, const std::shared_ptr<HairSimPartAsset>& part_asset,
                    const std::shared_ptr<HairSimRuntimeDataSkinnedStrand>& runtime_data);
    void Clear() {}
    void reSimulationObject() { m_need_initialize_datas = true; }
    /// `dt` is not read.
    void DoUpdate(float dt);

    bool needInitializeDatas() const { return m_need_initialize_datas; }

private:
    void RunStrandSkinning(float dt, bool withBlendShape, const HairSimBlendShapeBuffers& shapes);

    Handle<engine::ComputeShader> m_StrandSkinningShader;
    int m_CalculateStrandToTriangleInitialPNTsPSO = -1;
    int m_CalculateStrandToTriangleBlendShapeInitialPNTsPSO = -1;
    int m_CalculateStrandToTriangleBlendShapePNTsPSO = -1;
    int m_SkinningStrandVertexsPSO = -1;
    int m_UpdateFollowStrandVertexsPSO = -1;
    std::shared_ptr<HairSimData> m_data;
    std::shared_ptr<HairSimRuntimeDataSkinnedStrand> m_runtime_data_skinned_strand;
    std::shared_ptr<HairSimPartAsset> m_part_asset;
    bool m_need_initialize_datas = false;
};

/// Skinned-mesh hair: the part's mesh posed by its bones on the GPU, one thread group per vertex, into the vertex
/// buffers that the renderer draws. A part without a mesh does nothing. Main thread only.
class HairSimSimulationSkinnedMesh {
public:
    void Initialize(const std::shared_ptr<HairSimData>& data, const std::shared_ptr<HairSimPartAsset>& part_asset,
                    const std::shared_ptr<HairSimRuntimeDataSkinnedMesh>& runtime_data);
    void Clear() {}
    void DoUpdate(float dt);

private:
    void RunBoneSkinning(float dt);

    Handle<engine::ComputeShader> m_VertexSkinningShader;
    int m_SkinningVertexsPSO = -1;
    std::shared_ptr<HairSimData> m_data;
    std::shared_ptr<HairSimRuntimeDataSkinnedMesh> m_runtime_data_skinned_mesh;
    std::shared_ptr<HairSimPartAsset> m_part_asset;
};

/// Static strands: guides skinned rigidly, followers and tangents derived from them, normals from the part's normal
/// centre. A part without its buffers, or with strands of fewer than two vertices, dispatches nothing. Main thread
/// only.
class HairSimSimulationStrandStatic {
public:
    void Initialize(const std::shared_ptr<HairSimData>& data, const std::shared_ptr<HairSimPartAsset>& part_asset,
                    const std::shared_ptr<HairSimRuntimeDataStrandStatic>& runtime_data);
    void Clear() {}
    void DoUpdate(float dt);

private:
    void RunSimulation(float dt);
    void RunGenerateNormalsByNormalCenter();

    Handle<engine::ComputeShader> m_SimulationShader;
    int m_SkinningMasterStrandsPSO = -1;
    int m_UpdateTangentAndFollowStrandsPSO = -1;
    Handle<engine::ComputeShader> m_NormalCenterShader;
    int m_GenerateNormalsByPointCenterPSO = -1;
    int m_GenerateNormalsByStrandCenterPSO = -1;
    std::shared_ptr<HairSimData> m_data;
    std::shared_ptr<HairSimRuntimeDataStrandStatic> m_runtime_data_strand_static;
    std::shared_ptr<HairSimPartAsset> m_part_asset;
};

} // namespace HairSim
