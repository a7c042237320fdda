#pragma once

#include "core/Types.h"
#include "engine/graphics/ComputeBuffer.h"
#include "engine/graphics/ComputeShader.h"

#include <memory>
#include <vector>

namespace HairSim {

class HairSimData;
class HairSimObject;
struct HairSimPartCollisionAsset;

/// The regular grid of a distance field around a collision mesh, in single-precision float throughout, as the
/// kernels index it: cell (i, j, k) lies at origin + (i, j, k) × cell size.
struct HairSimSdfGrid {
    float cellSize = 0;
    /// Added to the bounds on every side: a whole number of cells, four fifths of the cells across x.
    float border = 0;
    Vec3 origin{0};
    int cellsX = 1, cellsY = 1, cellsZ = 1;

    /// At most 256 cells across x, and 16 million in all.
    static constexpr int kMostCellsInX = 256;
    static constexpr int kMostCells = 1 << 24;

    /// Throws InvalidDataError for bounds or a cell count that make no grid, or too large a one.
    static HairSimSdfGrid Around(const Vec3& boundsMin, const Vec3& boundsMax, int cellsInX);
    /// The groups of the kernels that start and finish the field: 1.4 times the cells, so the kernels skip the rest.
    int fieldGroups() const;
    /// The samples from `low` to `high` (both kept) that a mesh within `meshMin` to `meshMax` can write: those
    /// within the kernels' band of it, clamped to the grid. Empty (high below low) for a mesh wholly outside.
    void SamplesNear(const Vec3& meshMin, const Vec3& meshMax, glm::ivec3& low, glm::ivec3& high) const;
};

/// Keeps strand hair out of one collision part of a hair, a small triangle mesh bound to bones: every frame the mesh
/// is skinned on the GPU and a signed distance field built around it, which the strand simulations push their
/// vertices out of. Main thread only.
class HairSimCollisionMesh {
public:
    HairSimCollisionMesh() = default;
    HairSimCollisionMesh(const HairSimCollisionMesh&) = delete;
    HairSimCollisionMesh& operator=(const HairSimCollisionMesh&) = delete;
    ~HairSimCollisionMesh() { zero(); }

    /// Nothing for no asset; else keeps it and makes the grid and the buffers.
    void initializeCollisionMesh(const std::shared_ptr<const HairSimPartCollisionAsset>& collision_asset);
    void uninitializeCollisionMesh();
    /// Finds the kernels, sizes the grid and makes the buffers. The asset's bone-hash and bind-pose lists must be as
    /// long as each other: an index past either throws OutOfRangeError, in SkinTheMesh.
    void initializeSimulationDatas();

    /// Poses the mesh with the bones that `data` found; a bone it lacks gives the identity and a logged error.
    void SkinTheMesh(float dt, const HairSimData& data);
    /// Moves the grid with the root bone and builds the field from the posed mesh.
    void AccumulateSDF(float dt, const HairSimData& data);
    void updateMesh(float dt, const HairSimObject* o, const HairSimData& data);
    /// Pushes the strand vertices in `positions` from `firstVertex` on out of the field, moving their previous
    /// positions alike.
    void ApplySDF(float dt, int numTotalVertices, int numVerticesPerStrand,
                  const Handle<engine::ComputeBuffer>& positions,
                  const Handle<engine::ComputeBuffer>& previousPositions, int firstVertex = 0);
    /// Binds the finished field, its grid and the margin to `kernel` of another shader, which reads them as the
    /// collision does; false when there is no field.
    bool BindField(engine::ComputeShader& shader, int kernel) const;
    void renderForTest() {}
    /// Releases the buffers and forgets the kernels and the grid; the border stays.
    void zero();

    const HairSimSdfGrid& grid() const { return m_grid; }
    /// How far from the mesh the strands are kept: the asset's margin in cells.
    float collisionMargin() const;
    const Handle<engine::ComputeBuffer>& signedDistanceField() const { return m_signedDistanceField; }
    const Handle<engine::ComputeBuffer>& collisionMeshVertexPositions() const { return m_collMeshVertexPositions; }

private:
    void calculateAABB(const HairSimData& data, Vec3& min, Vec3& max) const;
    void setAccumulateSDFConstants(engine::ComputeShader& shader) const;
    /// Sets the margin and the box beyond which the field moves no vertex: that of this frame's skinned mesh, grown
    /// by the margin and a cell; an empty one for a mesh without vertices.
    void setReachConstants(engine::ComputeShader& shader) const;
    /// Has the initialising and finalising kernels go over the samples from `low` to `high`.
    void setFieldBox(engine::ComputeShader& shader, const glm::ivec3& low, const glm::ivec3& high) const;

    std::shared_ptr<const HairSimPartCollisionAsset> m_collision_asset;
    Handle<engine::ComputeShader> m_SDFCollisionShader;
    int m_BoneSkinningPSO = -1;
    int m_InitializeSignedDistanceFieldPSO = -1;
    int m_ConstructSignedDistanceFieldPSO = -1;
    int m_FinalizeSignedDistanceFieldPSO = -1;
    int m_CollideHairVerticesWithSdfPSO = -1;
    HairSimSdfGrid m_grid;
    Owned<engine::ComputeBuffer> m_signedDistanceField;
    Owned<engine::ComputeBuffer> m_trimeshVertexIndices;
    Owned<engine::ComputeBuffer> m_collMeshVertexPositions;
    Owned<engine::ComputeBuffer> m_initCollMeshVertexPositions;
    Owned<engine::ComputeBuffer> m_collMeshVertexNormals;
    Owned<engine::ComputeBuffer> m_initCollMeshVertexNormals;
    Owned<engine::ComputeBuffer> m_skiningDatas;
    Owned<engine::ComputeBuffer> m_skinningMatrices;
    std::vector<Mat4> m_skinningMatrices_RawData;
    /// Where this frame's skinned mesh lies in the world, at most: each vertex within the box of its bones' moves.
    Vec3 m_skinnedMin{0}, m_skinnedMax{0};
    /// The samples that the last field may have written, which the next one finishes again; the whole grid at first,
    /// which the first field's start sets back.
    glm::ivec3 m_writtenLow{0}, m_writtenHigh{-1};
    /// Whether a field was built since the buffer was made.
    bool m_fieldStarted = false;
};

} // namespace HairSim
