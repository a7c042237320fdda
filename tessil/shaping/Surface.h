#pragma once

#include "tessil/data/DataObject.h"
#include "tessil/data/Mesh.h"

#include <span>

namespace tessil {

using Positions = std::vector<glm::vec3>;

/// What a move of a few vertices can change of a surface's shading, for shading only that part anew.
struct SurfacePatch {
    /// Those whose normals may turn, in mesh order: all that share a position with a corner of a triangle that a moving
    /// vertex is on.
    std::vector<int> vertices;
    /// Every triangle on those positions, three corners each, in mesh order.
    std::vector<std::int32_t> triangles;
    /// Where the face normals of a vertex's position are summed, for each of `vertices` and each corner of `triangles`;
    /// -1 for a corner elsewhere.
    std::vector<int> vertexSlots;
    std::vector<int> cornerSlots;
    std::size_t slotCount = 0;
};

/// A mesh at rest, and the means to keep its shading right when its vertices move.
///
/// Normals are never recomputed, which would lose what the artist gave them. Each normal and tangent is turned by as
/// much as the surface around it has turned, across texture seams too.
class Surface {
public:
    /// Copies what it needs.
    explicit Surface(const Mesh& mesh);

    const MeshChannels& rest() const { return m_rest; }
    std::size_t vertexCount() const { return m_rest.vertices.size(); }
    MeshDiff Diff(MeshChannels channels) const { return {m_code, std::move(channels)}; }

    /// The diff's channels, with those that it lacks taken from the mesh. Throws when the vertex counts differ.
    MeshChannels Complete(const MeshDiff& diff) const;
    /// `shape` with its vertices at `positions`.
    MeshChannels Moved(MeshChannels shape, Positions positions) const;
    /// How far each vertex of the diff lies from its rest position.
    Positions Displacements(const MeshDiff& diff) const;

    /// The part that a move of only `moving` can shade differently.
    SurfacePatch PatchOf(std::span<const int> moving) const;
    /// The same as `Moved`, where `positions` differ from the shape's only at the patch's moving vertices.
    MeshChannels Moved(MeshChannels shape, Positions positions, const SurfacePatch& patch) const;
    /// The face normals at the patch's slots.
    static Positions FaceNormals(const Positions& positions, const SurfacePatch& patch);
    /// Turns the normals and tangents of the patch's vertices by as much as its face normals have turned since
    /// `before`, to the shape's positions.
    static void Turn(MeshChannels& shape, const SurfacePatch& patch, const Positions& before);

    /// For each vertex, a number that it shares with all those that triangles connect it to.
    std::vector<int> Islands() const;

private:
    /// Area-weighted, not normalised, and indexed by welded vertex.
    Positions FaceNormals(const Positions& positions) const;

    std::uint32_t m_code;
    MeshChannels m_rest;
    std::vector<std::int32_t> m_triangles;
    /// The first vertex that has the same rest position.
    std::vector<int> m_welded;
};

/// Makes the normals unit vectors again, and the tangents perpendicular to them.
void Orthonormalize(MeshChannels& channels);
/// The same for one vertex.
void OrthonormalizeAt(MeshChannels& channels, std::size_t vertex);

} // namespace tessil
