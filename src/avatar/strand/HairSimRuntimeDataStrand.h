#pragma once

#include "avatar/strand/HairSimRuntimeData.h"
#include "core/Types.h"
#include "engine/graphics/ComputeBuffer.h"

#include <memory>

namespace HairSim {

class HairSimData;
class HairSimPartAsset;
class HairSimRandomWind;

/// The GPU buffers of one simulated strand part (hair strands, fur, and the strands of a part with a mesh), filled
/// once from the part's asset. The simulation writes positions, tangents, normals and growth frames into them, and
/// the part's materials read them. Every frame only the bone matrices are uploaded. Main thread only.
class HairSimRuntimeDataStrand final : public HairSimRuntimeData {
public:
    /// Keeps the three, clears, and makes the buffers when the part has vertices. The asset's missing curves are
    /// replaced on the asset itself by their defaults.
    void Initialize(const std::shared_ptr<HairSimData>& data, const std::shared_ptr<HairSimPartAsset>& part_asset,
                    const std::shared_ptr<HairSimRandomWind>& random_wind);
    void Clear() override;
    void BindBuffers(engine::ComputeShader& shader, int kernel) const override;
    /// Uploads the hair data's bone matrices, when there is a buffer for them. `dt` is not read.
    void updateRuntimeData(float dt);

    // Resample one curve into its buffer, so that an edited curve can be pushed again.
    void CheckUpdateHairThicknessCurve();
    void CheckUpdateHairGravityCurve();
    void CheckUpdateHairStiffinessForLocalShapeCurve();

    Owned<engine::ComputeBuffer> g_HairVertexPositions;
    Owned<engine::ComputeBuffer> g_HairVertexPositionsPrev;
    Owned<engine::ComputeBuffer> g_HairVertexPositionsPrevPrev;
    Owned<engine::ComputeBuffer> g_HairVertexTangents;
    /// Set when there are normals: the asset's, or a buffer that the simulation fills from the normal centre.
    bool g_HairVertexNormalUsed = false;
    Owned<engine::ComputeBuffer> g_HairVertexNormals;
    Owned<engine::ComputeBuffer> g_GrowthL2WRotations;
    Owned<engine::ComputeBuffer> g_GrowthPlaneEquations;
    Owned<engine::ComputeBuffer> g_InitialHairPositions;
    Owned<engine::ComputeBuffer> g_GlobalRotations;
    Owned<engine::ComputeBuffer> g_HairRestLengthSRV;
    Owned<engine::ComputeBuffer> g_HairRefVecsInLocalFrame;
    Owned<engine::ComputeBuffer> g_StrandFollowRootOffset;
    Owned<engine::ComputeBuffer> g_ThicknessCoeffs;
    Owned<engine::ComputeBuffer> g_ThicknessCurve;
    Owned<engine::ComputeBuffer> g_GravityCurve;
    Owned<engine::ComputeBuffer> g_StiffnessForLocalShapeCurve;
    Owned<engine::ComputeBuffer> g_BoneSkinningData;
    Owned<engine::ComputeBuffer> g_BoneSkinningMatrix;
    /// From the asset's mesh skinning record; the strand indices only while it is set.
    bool g_ConstrainedWithStrandBoneUsed = false;
    Owned<engine::ComputeBuffer> g_ConstrainedBoneStrandIndexs;
    Owned<engine::ComputeBuffer> g_triangleIndices;
};

/// The GPU buffers of one static strand part, which follows the bones without being simulated. Main thread only.
class HairSimRuntimeDataStrandStatic final : public HairSimRuntimeData {
public:
    /// As for simulated strands, without a wind.
    void Initialize(const std::shared_ptr<HairSimData>& data, const std::shared_ptr<HairSimPartAsset>& part_asset);
    void Clear() override;
    void BindBuffers(engine::ComputeShader& shader, int kernel) const override;
    void updateRuntimeData(float dt);
    void CheckUpdateHairThicknessCurve();

    Owned<engine::ComputeBuffer> g_SkinningMatrixs;
    Owned<engine::ComputeBuffer> g_SkinningDatas;
    Owned<engine::ComputeBuffer> g_InitialHairPositions;
    Owned<engine::ComputeBuffer> g_StrandFollowRootOffset;
    Owned<engine::ComputeBuffer> g_HairVertexPositions;
    Owned<engine::ComputeBuffer> g_HairVertexTangents;
    bool g_HairVertexNormalUsed = false;
    Owned<engine::ComputeBuffer> g_HairVertexNormals;
    Owned<engine::ComputeBuffer> g_GrowthL2WRotations;
    Owned<engine::ComputeBuffer> g_GrowthPlaneEquations;
    Owned<engine::ComputeBuffer> g_ThicknessCoeffs;
    Owned<engine::ComputeBuffer> g_ThicknessCurve;
    Owned<engine::ComputeBuffer> g_triangleIndices;
};

} // namespace HairSim
