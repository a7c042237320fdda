#pragma once

#include "tessil/data/DataObject.h"
#include "tessil/data/Mesh.h"

namespace tessil {

using Positions = std::vector<glm::vec3>;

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

} // namespace tessil
