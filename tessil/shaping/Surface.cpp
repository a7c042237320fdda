/*
 * Keeps a mesh's normals and tangents in step with its moved vertices by comparing summed face
 * normals before and after the move. The sums are kept per welded position, so vertices split by a
 * texture seam turn alike. Moved does this for the whole mesh; PatchOf prepares a smaller part,
 * for which FaceNormals and Turn do the same work. A patch fits only the mesh whose triangles and
 * welding it was made from.
 */
#include "tessil/shaping/Surface.h"

#include <glm/gtc/quaternion.hpp>

#include <array>
#include <bit>
#include <map>

namespace tessil {

namespace {

// The fallback also catches a NaN length, for which the comparison is false.
glm::vec3 UnitOr(glm::vec3 vector, glm::vec3 fallback) {
    const float length = glm::length(vector);
    return length > 1e-12f ? vector / length : fallback;
}

// Builds the quaternion of the half angle without trigonometry: from x to y gives w = 1 and z = 1,
// which normalise to 0.707 each, a quarter turn about z.
glm::quat TurnBetween(glm::vec3 from, glm::vec3 to) {
    // A sum of zero, for a degenerate or reversed surface, normalises to no turn.
    return glm::normalize(glm::quat(glm::length(from) * glm::length(to) + glm::dot(from, to), glm::cross(from, to)));
}

/// Turns a normal and its tangent by as much as the face normals at their position have turned.
void TurnAt(MeshChannels& shape, std::size_t vertex, glm::vec3 before, glm::vec3 after) {
    // Where the sums are exactly equal, the normal keeps its very bits instead of picking up
    // rounding.
    if (before == after)
        return;
    const glm::quat turn = TurnBetween(UnitOr(before, {}), UnitOr(after, {}));
    shape.normals[vertex] = turn * shape.normals[vertex];
    // Only the direction turns; w is carried over.
    if (!shape.tangents.empty())
        shape.tangents[vertex] = {turn * glm::vec3(shape.tangents[vertex]), shape.tangents[vertex].w};
}

} // namespace

Surface::Surface(const Mesh& mesh) : m_code(mesh.code), m_rest(mesh.channels) {
    for (const auto& subMesh : mesh.subMeshes)
        m_triangles.insert(m_triangles.end(), subMesh.begin(), subMesh.end());

    std::map<std::array<std::uint32_t, 3>, int> firstAt;
    for (const glm::vec3& vertex : m_rest.vertices) {
        // Adding zero turns -0 into 0.
        const auto bits = [&](int axis) { return std::bit_cast<std::uint32_t>(vertex[axis] + 0.0f); };
        // The size of m_welded is the current vertex's index, and try_emplace keeps an earlier
        // one: positions A, B, A give 0, 1, 0.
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
    // The tangents were turned along with the rest normals, so they must be squared to the given
    // normals that replace those.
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

SurfacePatch Surface::PatchOf(std::span<const int> moving) const {
    std::vector<bool> moves(vertexCount());
    std::vector<int> slots(vertexCount(), -1);
    for (const int vertex : moving) {
        // The checked access throws on an index outside the mesh before the next line uses it
        // unchecked.
        moves.at(static_cast<std::size_t>(vertex)) = true;
        slots[m_welded[vertex]] = 0;
    }
    for (std::size_t i = 0; i + 2 < m_triangles.size(); i += 3) {
        const std::int32_t* corner = &m_triangles[i];
        // One moving corner changes the triangle's face normal, and with it the sum at all three
        // corners.
        if (moves[corner[0]] || moves[corner[1]] || moves[corner[2]]) {
            for (int k = 0; k < 3; ++k)
                slots[m_welded[corner[k]]] = 0;
        }
    }

    SurfacePatch patch;
    // Marks become consecutive numbers: -1, 0, 0, -1, 0 turns into -1, 0, 1, -1, 2. Each entry is
    // visited once, so a number 0 just given is not taken for a mark.
    for (int& slot : slots) {
        if (slot == 0)
            slot = static_cast<int>(patch.slotCount++);
    }
    // Going through the mesh in order keeps patch.vertices ascending, which Turn relies on to stop
    // early.
    for (int vertex = 0; vertex < std::ssize(m_welded); ++vertex) {
        if (const int slot = slots[m_welded[vertex]]; slot >= 0) {
            patch.vertices.push_back(vertex);
            patch.vertexSlots.push_back(slot);
        }
    }
    for (std::size_t i = 0; i + 2 < m_triangles.size(); i += 3) {
        const std::int32_t* corner = &m_triangles[i];
        // Wider than the first pass: a slot's sum needs every triangle at its position, including
        // those that do not move.
        if (slots[m_welded[corner[0]]] < 0 && slots[m_welded[corner[1]]] < 0 && slots[m_welded[corner[2]]] < 0)
            continue;
        for (int k = 0; k < 3; ++k) {
            patch.triangles.push_back(corner[k]);
            patch.cornerSlots.push_back(slots[m_welded[corner[k]]]);
        }
    }
    return patch;
}

Positions Surface::FaceNormals(const Positions& positions) const {
    Positions normals(positions.size(), glm::vec3(0));
    for (std::size_t i = 0; i + 2 < m_triangles.size(); i += 3) {
        const std::int32_t* corner = &m_triangles[i];
        // The cross product is twice the triangle's area long, so larger triangles count for more.
        const glm::vec3 normal =
            glm::cross(positions[corner[1]] - positions[corner[0]], positions[corner[2]] - positions[corner[0]]);
        // Only the first vertex at a position receives a sum; others stay zero and must be looked
        // up through m_welded.
        for (int k = 0; k < 3; ++k)
            normals[m_welded[corner[k]]] += normal;
    }
    return normals;
}

Positions Surface::FaceNormals(const Positions& positions, const SurfacePatch& patch) {
    // Summed in the order of the whole mesh, so that the patch shades exactly as the whole would.
    Positions normals(patch.slotCount, glm::vec3(0));
    for (std::size_t i = 0; i + 2 < patch.triangles.size(); i += 3) {
        const std::int32_t* corner = &patch.triangles[i];
        const glm::vec3 normal =
            glm::cross(positions[corner[1]] - positions[corner[0]], positions[corner[2]] - positions[corner[0]]);
        for (std::size_t k = i; k < i + 3; ++k) {
            // A corner without a slot still supplies its position to the cross product, but its
            // own sum would be incomplete and is not kept.
            if (patch.cornerSlots[k] >= 0)
                normals[patch.cornerSlots[k]] += normal;
        }
    }
    return normals;
}

// The list `before` must come from FaceNormals with this same patch, as both are read by slot.
void Surface::Turn(MeshChannels& shape, const SurfacePatch& patch, const Positions& before) {
    const Positions after = FaceNormals(shape.vertices, patch);
    for (std::size_t i = 0; i < patch.vertices.size(); ++i) {
        const auto vertex = static_cast<std::size_t>(patch.vertices[i]);
        // The indices ascend, so all later ones lie past the normals too. A mesh without normals
        // stops here at once.
        if (vertex >= shape.normals.size())
            break;
        TurnAt(shape, vertex, before[patch.vertexSlots[i]], after[patch.vertexSlots[i]]);
    }
}

MeshChannels Surface::Moved(MeshChannels shape, Positions positions) const {
    if (positions == shape.vertices)
        return shape;
    // Measured from the shape as given, not from the rest, so a shape that has already moved is
    // turned only by the further move.
    const Positions before = FaceNormals(shape.vertices);
    const Positions after = FaceNormals(positions);
    for (std::size_t i = 0; i < shape.normals.size(); ++i)
        TurnAt(shape, i, before[m_welded[i]], after[m_welded[i]]);
    shape.vertices = std::move(positions);
    return shape;
}

MeshChannels Surface::Moved(MeshChannels shape, Positions positions, const SurfacePatch& patch) const {
    // Must be summed before the next line overwrites the old positions.
    const Positions before = FaceNormals(shape.vertices, patch);
    shape.vertices = std::move(positions);
    Turn(shape, patch, before);
    return shape;
}

std::vector<int> Surface::Islands() const {
    // Starting from the welded indices joins vertices at the same position, even when no triangle
    // links them.
    std::vector<int> island = m_welded;
    const auto find = [&](int vertex) {
        // Points each visited vertex at its grandparent, which shortens the path for later
        // lookups.
        while (island[vertex] != vertex)
            vertex = island[vertex] = island[island[vertex]];
        return vertex;
    };
    for (std::size_t i = 0; i < m_triangles.size(); ++i) {
        // Rounds down to the triangle's first corner: for i = 7 that is 6. Each corner's group is
        // then hung under that corner's group.
        const int first = find(m_triangles[i - i % 3]);
        island[find(m_triangles[i])] = first;
    }
    // Replaces each link by its root, so two vertices are connected exactly when their numbers are
    // equal. The numbers are vertex indices and may have gaps.
    for (int vertex = 0; vertex < std::ssize(island); ++vertex)
        island[vertex] = find(vertex);
    return island;
}

void Orthonormalize(MeshChannels& channels) {
    for (std::size_t i = 0; i < channels.normals.size(); ++i)
        OrthonormalizeAt(channels, i);
}

void OrthonormalizeAt(MeshChannels& channels, std::size_t vertex) {
    // A normal of no length becomes +z.
    const glm::vec3 normal = channels.normals[vertex] = UnitOr(channels.normals[vertex], {0, 0, 1});
    if (channels.tangents.empty())
        return;
    const glm::vec3 tangent = channels.tangents[vertex];
    // Takes away the part along the normal: for normal (0, 0, 1), a tangent (0.6, 0, 0.8) leaves
    // (0.6, 0, 0) and becomes (1, 0, 0). One parallel to the normal leaves nothing and is kept as
    // it was.
    channels.tangents[vertex] = {UnitOr(tangent - normal * glm::dot(normal, tangent), tangent),
                                 channels.tangents[vertex].w};
}

} // namespace tessil
