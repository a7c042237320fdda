#pragma once

#include "tessil/data/DataObject.h"
#include "tessil/data/Mesh.h"

#include <span>

namespace tessil {

/// A point on another mesh, as the weighted sum of three of its vertices.
struct SurfacePoint {
    glm::ivec3 vertices;
    glm::vec3 weights;

    /// The value of a per-vertex channel of the other mesh at this point.
    template <class Channel>
    auto Sample(const Channel& channel) const {
        using Value = glm::vec<Channel::value_type::length(), float>;
        const auto at = [&](int corner) { return Value(channel[static_cast<std::size_t>(vertices[corner])]); };
        return at(0) * weights[0] + at(1) * weights[1] + at(2) * weights[2];
    }
};

/// Refuses points that name vertices outside a mesh of `vertexCount` vertices.
void ValidateSurfacePoints(std::span<const SurfacePoint> points, std::size_t vertexCount);

/// Places every vertex of one mesh on another, so that a change of the other's shape can be carried over.
struct VertexMatch {
    static constexpr std::string_view kTag = "tsvmatch";

    std::uint32_t meshCode = 0;      ///< The mesh that receives shapes.
    std::uint32_t matchMeshCode = 0; ///< The mesh that they are made for.
    std::uint32_t matchVertexCount = 0;
    std::vector<SurfacePoint> points; ///< One for each vertex of the receiving mesh.
    std::vector<glm::vec3> offsets;   ///< From each point to its vertex, at rest; empty where the surfaces coincide.

    void Validate() const;
    static void Fields(auto& self, auto& io) {
        io(self.meshCode, self.matchMeshCode, self.matchVertexCount, self.points, self.offsets);
    }
};

/// The channels of `source`, carried over to the vertices of the table's receiving mesh. Throws when the
/// source does not have the vertex count that the table was made for.
MeshDiff Retarget(const MeshDiff& source, const VertexMatch& match);
/// Makes `target` the retarget of `source`. When `target` still holds what the last call made of a source with the same
/// match, only the vertices whose points lie on vertices that have changed since are worked out again.
void RetargetInto(DataObject<MeshDiff>& target, const MeshDiff& source, const DataObject<VertexMatch>& match);

} // namespace tessil
