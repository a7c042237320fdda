#pragma once

#include "avatar/strand/HairSimRuntimeData.h"
#include "core/Types.h"
#include "engine/graphics/ComputeBuffer.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/RenderTexture.h"

#include <functional>
#include <memory>
#include <vector>

namespace HairSim {

class HairSimData;
class HairSimPartAsset;
class HairSimRandomWind;

/// The GPU data of a hair mesh moved by simulated strands (strand-mesh parts, and the mesh of a part with strands):
/// the strand skeleton laid out like hair strands, the skinning of the part's mesh, three vertex textures that receive
/// the skinned mesh, and the engine mesh that is drawn with them. A part whose mesh, mesh skinning record or strand
/// skeleton is missing is logged and gets nothing: it is neither updated nor drawn. Main thread only.
class HairSimRuntimeDataStrandMesh final : public HairSimRuntimeData {
public:
    void Initialize(const std::shared_ptr<HairSimData>& data, const std::shared_ptr<HairSimPartAsset>& part_asset,
                    const std::shared_ptr<HairSimRandomWind>& random_wind);
    void Clear() override;
    void BindBuffers(engine::ComputeShader& shader, int kernel) const override;
    /// Uploads the bone matrices, and sets the root's pose and the matrices of the mesh's other bones from the hair
    /// object and the bones that the hair data found. `dt` is not read.
    void updateRuntimeData(float dt);
    void CheckUpdateHairGravityCurve();
    void CheckUpdateHairStiffinessForLocalShapeCurve();

    /// False for a part that could not be set up: it has no mesh to draw.
    bool isUsable() const { return bool(m_renderred_mesh); }

    Owned<engine::ComputeBuffer> g_HairVertexPositions;
    Owned<engine::ComputeBuffer> g_HairVertexPositionsPrev;
    Owned<engine::ComputeBuffer> g_HairVertexPositionsPrevPrev;
    Owned<engine::ComputeBuffer> g_InitialHairPositions;
    Owned<engine::ComputeBuffer> g_GrowthL2WRotations;
    Owned<engine::ComputeBuffer> g_GrowthPlaneEquations;
    Owned<engine::ComputeBuffer> g_HairVertexTangents;
    Owned<engine::ComputeBuffer> g_GlobalRotations;
    Owned<engine::ComputeBuffer> g_HairRestLengthSRV;
    Owned<engine::ComputeBuffer> g_HairRefVecsInLocalFrame;
    Owned<engine::ComputeBuffer> g_StrandFollowRootOffset;
    Owned<engine::ComputeBuffer> g_BoneSkinningData;
    Owned<engine::ComputeBuffer> g_BoneSkinningMatrix;
    Owned<engine::ComputeBuffer> g_GravityCurve;
    Owned<engine::ComputeBuffer> g_StiffnessForLocalShapeCurve;
    Vec3 g_MeshRootWorldPosition{0};
    Quat g_MeshRootWorldRotation = engine::kNoRotation;
    Mat4 g_MeshRootSkinningMatrix{1};
    Owned<engine::ComputeBuffer> g_MeshBoneIndex2StrandBoneIndexs;
    Owned<engine::ComputeBuffer> g_MeshBindPoseInverseMatrixs;
    /// Starts as the strand bones' inverse bind poses; the GPU writes the strand bones' skinning matrices over them.
    Owned<engine::ComputeBuffer> g_MeshSkinningMatrixsStrandBone;
    Owned<engine::ComputeBuffer> g_MeshSkinningMatrixsOtherBone;
    Owned<engine::ComputeBuffer> g_MeshSkinningDatas;
    Owned<engine::ComputeBuffer> g_MeshInitialVertexPositions;
    Owned<engine::ComputeBuffer> g_MeshInitialVertexNormals;
    Owned<engine::ComputeBuffer> g_MeshInitialVertexTangents;
    Owned<engine::RenderTexture> g_MeshVertexPositions;
    Owned<engine::RenderTexture> g_MeshVertexNormals;
    Owned<engine::RenderTexture> g_MeshVertexTangents;
    Owned<engine::Mesh> m_renderred_mesh;

    /// One for each other bone of the mesh skinning record, or a single identity when it names none.
    std::vector<Mat4> m_MeshSkinningMatrixsOtherBone_RawDatas;
};

/// The buffers of a face's blend-shape animator that fine hair follows: the rest normals, and the positions, normals
/// and tangents that its shapes and bones made this frame. They stay the animator's.
struct HairSimBlendShapeBuffers {
    Handle<engine::ComputeBuffer> initialNormals;
    Handle<engine::ComputeBuffer> positions;
    Handle<engine::ComputeBuffer> normals;
    Handle<engine::ComputeBuffer> tangents;

    /// False while the animator has none, or is gone.
    bool complete() const { return initialNormals && positions && normals && tangents; }
};
/// Fetches the animator's buffers anew, through a weak hold on the animator: it releases them when cleared, rebuilt
/// or destroyed, and has none before it starts. Answers none while the animator is inactive or disabled.
using HairSimBlendShapeSource = std::function<HairSimBlendShapeBuffers()>;

/// The GPU data of fine hair, whose strands sit on the triangles of a mesh and follow its skinning and, with a
/// blend-shape animator, its shapes. A part without a mesh or without a triangle list is logged and gets nothing: it
/// is neither updated nor drawn. Main thread only.
class HairSimRuntimeDataSkinnedStrand final : public HairSimRuntimeData {
public:
    /// Follows the blend shapes when `blend_shapes` has buffers now; the choice holds until the next Initialize.
    void Initialize(const std::shared_ptr<HairSimData>& data, const std::shared_ptr<HairSimPartAsset>& part_asset,
                    HairSimBlendShapeSource blend_shapes = {});
    void Clear() override;
    void BindBuffers(engine::ComputeShader& shader, int kernel) const override;
    /// This frame's buffers of the animator; incomplete without blend shapes or while the animator has none, when the
    /// blend-shape path is to be skipped.
    HairSimBlendShapeBuffers blendShapeBuffers() const;
    /// Sets a skinning matrix for each bone of the mesh from the bones that the hair data found, or the hair object's
    /// own transform for a mesh without bones or on blend shapes, and uploads them. `dt` is not read.
    void updateRuntimeData(float dt);
    void CheckUpdateHairThicknessCurve();

    bool isUsable() const { return bool(g_StrandSkinningMatrixs); }
    /// Whether the strands follow the mesh's bones. Strands on the animator's shaped mesh were posed by its bones
    /// already, into the space of the animated renderer's parent, on which the hair object stands: they follow the
    /// hair object alone.
    bool skinnedByBones() const { return g_StrandHaveSkinningDatas && !m_use_blend_shapes; }

    Owned<engine::ComputeBuffer> g_StrandToTriangleIndices;
    Owned<engine::ComputeBuffer> g_StrandToTriangleBarycentric;
    Owned<engine::ComputeBuffer> g_StrandToTriangleVertexIndices;
    // The mesh's rest vertices, only without blend shapes; with them the animator's buffers take their place.
    Owned<engine::ComputeBuffer> g_StrandToTriangleInitialVertexPositions;
    Owned<engine::ComputeBuffer> g_StrandToTriangleInitialVertexNormals;
    Owned<engine::ComputeBuffer> g_StrandToTriangleInitialVertexTangents;
    /// Only with blend shapes.
    Owned<engine::ComputeBuffer> g_StrandToTriangleInitialStrandNormals;
    Owned<engine::ComputeBuffer> g_StrandToTriangleStrandNormals;
    Owned<engine::ComputeBuffer> g_StrandToTriangleStrandTangents;
    Owned<engine::ComputeBuffer> g_StrandInitialVertexPositions;
    Owned<engine::ComputeBuffer> g_StrandInitialVertexPositionsTransformed;
    /// Set when the mesh names bones.
    bool g_StrandHaveSkinningDatas = false;
    Owned<engine::ComputeBuffer> g_StrandSkinningMatrixs;
    Owned<engine::ComputeBuffer> g_StrandSkinningDatas;
    Owned<engine::ComputeBuffer> g_StrandFollowRootOffset;
    Owned<engine::ComputeBuffer> g_StrandVertexPositions;
    Owned<engine::ComputeBuffer> g_StrandVertexTangents;
    Owned<engine::ComputeBuffer> g_StrandVertexNormals;
    Owned<engine::ComputeBuffer> g_GrowthL2WRotations;
    Owned<engine::ComputeBuffer> g_GrowthPlaneEquations;
    Owned<engine::ComputeBuffer> g_ThicknessCoeffs;
    Owned<engine::ComputeBuffer> g_ThicknessCurve;
    Owned<engine::ComputeBuffer> g_triangleIndices;

    std::vector<Mat4> m_StrandSkinningMatrixs_RawDatas;
    bool m_use_blend_shapes = false;
    HairSimBlendShapeSource m_blend_shapes;
};

/// The GPU data of a plain skinned hair mesh: its rest vertices, its bone weights, a skinning matrix for each bind
/// pose, and the skinned vertices that the renderer reads. A part without a mesh gets nothing. Main thread only.
class HairSimRuntimeDataSkinnedMesh final : public HairSimRuntimeData {
public:
    void Initialize(const std::shared_ptr<HairSimData>& data, const std::shared_ptr<HairSimPartAsset>& part_asset);
    void Clear() override;
    void BindBuffers(engine::ComputeShader& shader, int kernel) const override;
    /// Sets and uploads a skinning matrix for each bone of the mesh. `dt` is not read.
    void updateRuntimeData(float dt);

    bool isUsable() const { return bool(g_MeshSkinningMatrixs); }

    Owned<engine::ComputeBuffer> g_MeshSkinningMatrixs;
    Owned<engine::ComputeBuffer> g_MeshSkinningDatas;
    Owned<engine::ComputeBuffer> g_MeshInitialVertexPositions;
    Owned<engine::ComputeBuffer> g_MeshInitialVertexNormals;
    Owned<engine::ComputeBuffer> g_MeshInitialVertexTangents;
    Owned<engine::ComputeBuffer> g_MeshVertexPositions;
    Owned<engine::ComputeBuffer> g_MeshVertexNormals;
    Owned<engine::ComputeBuffer> g_MeshVertexTangents;
    Owned<engine::Mesh> m_renderred_mesh;

    std::vector<Mat4> m_MeshSkinningMatrixs_RawDatas;
};

} // namespace HairSim
