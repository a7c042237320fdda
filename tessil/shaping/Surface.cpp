#include "tessil/shaping/Surface.h"

#include <glm/gtc/quaternion.hpp>

#include <array>
#include <bit>
#include <map>

namespace tessil {

namespace {

glm::vec3 UnitOr(glm::vec3 vector, glm::vec3 fallback) {
    const float length = glm::length(vector);
    return length > 1e-12f ? vector / length : fallback;
}

glm::quat TurnBetween(glm::vec3 from, glm::vec3 to) {
    // A sum of zero, for a degenerate or reversed surface, normalises to no turn.
    return glm::normalize(glm::quat(glm::length(from) * glm::length(to) + glm::dot(from, to), glm::cross(from, to)));
}

} // namespace

Surface::Surface(const Mesh& mesh) : m_code(mesh.code), m_rest(mesh.channels) {
    for (const auto& subMesh : mesh.subMeshes)
        m_triangles.insert(m_triangles.end(), subMesh.begin(), subMesh.end());

    std::map<std::array<std::uint32_t, 3>, int> firstAt;
    for (const glm::vec3& vertex : m_rest.vertices) {
        // Adding zero turns -0 into 0.
        const auto bits = [&](int axis) { return std::bit_cast<std::uint32_t>(vertex[axis] + 0.0f); };
        m_welded.push_back(
            firstAt.try_emplace({bits(0), bits(1), bits(2)}, static_cast<int>(m_welded.size())).first->second);
    }
}

MeshChannels Surface::Complete(const MeshDiff& diff) const {
    const MeshChannels& given = diff.channels;
    Require(given.vertices.size() == vertexCount(), "The diff does not have its mesh's vertex count.");
    if (!given.normals.empty() && !given.tangents.empty())
        return given;

    MeshChannels shape = Moved(m_rest, given.vertices);
    shape.colors = given.colors;
    if (!given.normals.empty()) {
        shape.normals = given.normals;
        Orthonormalize(shape);
    }
    return shape;
}

Positions Surface::Displacements(const MeshDiff& diff) const {
    Require(diff.channels.vertices.size() == vertexCount(), "The diff does not have its mesh's vertex count.");
    Positions displacements(vertexCount());
    std::ranges::transform(diff.channels.vertices, m_rest.vertices, displacements.begin(), std::minus());
    return displacements;
}

Positions Surface::FaceNormals(const Positions& positions) const {
    Positions normals(positions.size(), glm::vec3(0));
    for (std::size_t i = 0; i + 2 < m_triangles.size(); i += 3) {
        const std::int32_t* corner = &m_triangles[i];
        const glm::vec3 normal =
            glm::cross(positions[corner[1]] - positions[corner[0]], positions[corner[2]] - positions[corner[0]]);
        for (int k = 0; k < 3; ++k)
            normals[m_welded[corner[k]]] += normal;
    }
    return normals;
}

MeshChannels Surface::Moved(MeshChannels shape, Positions positions) const {
    if (positions == shape.vertices)
        return shape;
    const Positions before = FaceNormals(shape.vertices);
    const Positions after = FaceNormals(positions);
    for (std::size_t i = 0; i < shape.normals.size(); ++i) {
        const int welded = m_welded[i];
        if (before[welded] == after[welded])
            continue;
        const glm::quat turn = TurnBetween(UnitOr(before[welded], {}), UnitOr(after[welded], {}));
        shape.normals[i] = turn * shape.normals[i];
        if (!shape.tangents.empty())
            shape.tangents[i] = {turn * glm::vec3(shape.tangents[i]), shape.tangents[i].w};
    }
    shape.vertices = std::move(positions);
    return shape;
}

std::vector<int> Surface::Islands() const {
    std::vector<int> island = m_welded;
    const auto find = [&](int vertex) {
        while (island[vertex] != vertex)
            vertex = island[vertex] = island[island[vertex]];
        return vertex;
    };
    for (std::size_t i = 0; i < m_triangles.size(); ++i) {
        const int first = find(m_triangles[i - i % 3]);
        island[find(m_triangles[i])] = first;
    }
    for (int vertex = 0; vertex < std::ssize(island); ++vertex)
        island[vertex] = find(vertex);
    return island;
}

void Orthonormalize(MeshChannels& channels) {
    for (std::size_t i = 0; i < channels.normals.size(); ++i) {
        const glm::vec3 normal = channels.normals[i] = UnitOr(channels.normals[i], {0, 0, 1});
        if (channels.tangents.empty())
            continue;
        const glm::vec3 tangent = channels.tangents[i];
        channels.tangents[i] = {UnitOr(tangent - normal * glm::dot(normal, tangent), tangent), channels.tangents[i].w};
    }
}

} // namespace tessil
