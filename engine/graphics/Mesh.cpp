/*
 * Keeps mesh arrays in main memory and copies them to the GPU on demand. Setters replace an array
 * and call MarkChanged, which sets the stream's stale bit and takes a new revision; buffers()
 * later uploads the stale streams and clears the bits. Vertices come first, because triangle
 * indices are checked against their count and the other arrays count only when their length
 * matches it.
 */
#include "engine/graphics/Mesh.h"

#include "engine/base/Error.h"
#include "engine/graphics/gl/MeshBuffers.h"

#include <algorithm>

namespace engine {
namespace {

constexpr unsigned kAllStreams = ~0u;

void CheckIndices(const std::vector<std::int32_t>& indices, int vertexCount) {
    if (std::ranges::any_of(indices, [&](std::int32_t index) { return index < 0 || index >= vertexCount; })) {
        throw OutOfRangeError("A triangle names a vertex that the mesh does not have.");
    }
}

} // namespace

Mesh::Mesh() {
    Clear();
}
// Defined here, where gl::MeshBuffers is a complete type, as its unique_ptr needs for deletion.
Mesh::~Mesh() = default;

void Mesh::Release() {
    m_buffers.reset();
}

// The counter is shared by all meshes, so two meshes that changed do not end up with the same
// revision. Stream 3 sets the bit with value 8.
void Mesh::MarkChanged(int stream) {
    static std::uint64_t lastRevision = 0;
    m_revision = ++lastRevision;
    m_staleStreams |= 1u << stream;
}

void Mesh::Clear() {
    m_data = {};
    m_staleStreams = kAllStreams;
    MarkChanged(gl::kPositions);
}

// With 4 normals, going from 4 to 5 vertices makes the normals count as absent, so their stream
// must be uploaded again although they did not change. Bounds given to setBounds are replaced.
void Mesh::setVertices(std::vector<Vec3> vertices) {
    // Another count changes which arrays and indices are valid.
    if (vertices.size() != m_data.vertices.size())
        m_staleStreams = kAllStreams;
    m_data.vertices = std::move(vertices);
    MarkChanged(gl::kPositions);
    RecalculateBounds();
}

void Mesh::setNormals(std::vector<Vec3> normals) {
    m_data.normals = std::move(normals);
    MarkChanged(gl::kNormals);
}

void Mesh::setTangents(std::vector<Vec4> tangents) {
    m_data.tangents = std::move(tangents);
    MarkChanged(gl::kTangents);
}

void Mesh::setColors32(std::vector<Color32> colors) {
    m_data.colors = std::move(colors);
    MarkChanged(gl::kColors);
}

// A set outside 0 to 3 throws before anything is marked.
void Mesh::setUv(int set, std::vector<Vec2> uv) {
    m_data.uvs.at(set) = std::move(uv);
    MarkChanged(gl::kFirstUv + set);
}

void Mesh::setBoneWeights(std::vector<BoneWeight> weights) {
    m_data.boneWeights = std::move(weights);
    MarkChanged(gl::kBoneWeights);
}

// Poses have no stream of their own; marking the bone weights gives the mesh a new revision.
void Mesh::setBindPoses(std::vector<Mat4> poses) {
    m_data.bindPoses = std::move(poses);
    MarkChanged(gl::kBoneWeights);
}

// Shapes are not uploaded here either, so this mark too serves to renew the revision.
void Mesh::AddBlendShape(BlendShape shape) {
    m_data.blendShapes.push_back(std::move(shape));
    MarkChanged(gl::kPositions);
}

void Mesh::setSubMeshCount(int count) {
    if (count < 0)
        throw OutOfRangeError("There is no such sub-mesh.");
    m_data.triangles.resize(count);
    MarkChanged(gl::kIndices);
}

// The check comes before any change, so a bad index leaves the mesh as it was. Writing sub-mesh 2
// of a mesh that has one makes three, with an empty one between. setSubMeshCount also marks the
// indices stale.
void Mesh::SetTriangles(std::vector<std::int32_t> indices, int subMesh) {
    CheckIndices(indices, vertexCount());
    setSubMeshCount(std::max(subMeshCount(), subMesh + 1));
    m_data.triangles.at(subMesh) = std::move(indices);
}

void Mesh::RecalculateBounds() {
    // Starting from a vertex, not from zero, keeps the origin out of the box unless the mesh
    // reaches it. Without vertices the box is a point at the origin.
    Vec3 low = m_data.vertices.empty() ? Vec3(0) : m_data.vertices.front();
    Vec3 high = low;
    for (const Vec3& vertex : m_data.vertices) {
        low = glm::min(low, vertex);
        high = glm::max(high, vertex);
    }
    m_data.bounds = Bounds::FromMinMax(low, high);
}

void Mesh::RecalculateNormals() {
    std::vector<Vec3> normals(m_data.vertices.size(), Vec3(0));
    for (const std::vector<std::int32_t>& indices : m_data.triangles) {
        // One or two indices left over at the end are ignored: of 7, the first 6 are used.
        for (std::size_t first = 0; first + 3 <= indices.size(); first += 3) {
            const auto corner = [&](int i) { return m_data.vertices.at(indices[first + i]); };
            // The cross product's length is twice the triangle's area, so adding it unnormalised
            // gives large triangles more weight. The checked access in corner also covers the
            // unchecked writes below.
            const Vec3 area = glm::cross(corner(1) - corner(0), corner(2) - corner(0));
            for (int i = 0; i < 3; ++i)
                normals[indices[first + i]] += area;
        }
    }
    // Small triangles of a mesh in metres have areas that a guarded normalisation would take for zero.
    for (Vec3& normal : normals)
        normal = glm::length(normal) > 0 ? glm::normalize(normal) : normal;
    setNormals(std::move(normals));
}

const gl::MeshBuffers& Mesh::buffers() {
    if (!m_buffers)
        m_buffers = std::make_unique<gl::MeshBuffers>();
    const auto isStale = [&](int stream) { return (m_staleStreams >> stream & 1) != 0; };
    // An array of the wrong length is uploaded as an empty span, which is how it comes to count as
    // absent.
    const auto upload = [&](int stream, const auto& array) {
        if (isStale(stream))
            m_buffers->streams[stream].Upload(
                std::span(array).first(array.size() == m_data.vertices.size() ? array.size() : 0));
    };

    if (isStale(gl::kIndices)) {
        std::vector<std::int32_t> indices;
        // Has one entry more than there are sub-meshes: lists of 6 and 3 indices give 0, 6, 9, so
        // a sub-mesh ends where the next entry says.
        std::vector<int> starts{0};
        for (const std::vector<std::int32_t>& subMesh : m_data.triangles) {
            indices.insert(indices.end(), subMesh.begin(), subMesh.end());
            starts.push_back(static_cast<int>(indices.size()));
        }
        // Checked again because the vertices may have become fewer since SetTriangles. A throw
        // leaves the stale bits set, so the next call checks again.
        CheckIndices(indices, vertexCount());
        m_buffers->streams[gl::kIndices].Upload(indices);
        m_buffers->subMeshStarts = std::move(starts);
    }
    upload(gl::kPositions, m_data.vertices);
    upload(gl::kNormals, m_data.normals);
    upload(gl::kTangents, m_data.tangents);
    upload(gl::kColors, m_data.colors);
    for (int set = 0; set < kUvSets; ++set)
        upload(gl::kFirstUv + set, m_data.uvs[set]);
    upload(gl::kBoneWeights, m_data.boneWeights);
    m_staleStreams = 0;
    return *m_buffers;
}

} // namespace engine
