#pragma once

#include "engine/base/Object.h"
#include "engine/math/Math.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace engine {

namespace gl {
class MeshBuffers;
}

struct BoneWeight {
    std::array<std::int32_t, 4> boneIndex{};
    std::array<float, 4> weight{};
};

/// Offsets of every vertex at a weight of 100. Normals and tangents may be left empty.
struct BlendShape {
    std::string name;
    std::vector<Vec3> deltaVertices;
    std::vector<Vec3> deltaNormals;
    std::vector<Vec3> deltaTangents;
};

/// Vertices and the triangle lists of its sub-meshes. It needs no device until it is drawn, and uploads only what
/// changed. An array that does not have one element for each vertex counts as absent.
class Mesh : public Object {
public:
    static constexpr int kUvSets = 4;

    Mesh();
    ~Mesh() override;

    int vertexCount() const { return static_cast<int>(m_data.vertices.size()); }
    const std::vector<Vec3>& vertices() const { return m_data.vertices; }
    const std::vector<Vec3>& normals() const { return m_data.normals; }
    const std::vector<Vec4>& tangents() const { return m_data.tangents; }
    const std::vector<Color32>& colors32() const { return m_data.colors; }
    const std::vector<Vec2>& uv(int set = 0) const { return m_data.uvs.at(set); }
    const std::vector<BoneWeight>& boneWeights() const { return m_data.boneWeights; }
    const std::vector<Mat4>& bindPoses() const { return m_data.bindPoses; }

    /// Also recalculates the bounds.
    void setVertices(std::vector<Vec3> vertices);
    void setNormals(std::vector<Vec3> normals);
    void setTangents(std::vector<Vec4> tangents);
    void setColors32(std::vector<Color32> colors);
    void setUv(int set, std::vector<Vec2> uv);
    void setBoneWeights(std::vector<BoneWeight> weights);
    void setBindPoses(std::vector<Mat4> poses);

    int subMeshCount() const { return static_cast<int>(m_data.triangles.size()); }
    void setSubMeshCount(int count);
    const std::vector<std::int32_t>& GetTriangles(int subMesh = 0) const { return m_data.triangles.at(subMesh); }
    /// Set the vertices first: an index that is not a vertex's throws. Adds sub-meshes as needed.
    void SetTriangles(std::vector<std::int32_t> indices, int subMesh = 0);

    const std::vector<BlendShape>& blendShapes() const { return m_data.blendShapes; }
    void AddBlendShape(BlendShape shape);

    const Bounds& bounds() const { return m_data.bounds; }
    void setBounds(const Bounds& bounds) { m_data.bounds = bounds; }
    void RecalculateBounds();
    /// Smooth normals from the triangles, weighted by area.
    void RecalculateNormals();
    void Clear();

    /// Differs after any change that affects skinning, and between meshes.
    std::uint64_t revision() const { return m_revision; }
    /// The GPU's copy, brought up to date.
    const gl::MeshBuffers& buffers();

private:
    struct Data {
        std::vector<Vec3> vertices;
        std::vector<Vec3> normals;
        std::vector<Vec4> tangents;
        std::vector<Color32> colors;
        std::array<std::vector<Vec2>, kUvSets> uvs;
        std::vector<BoneWeight> boneWeights;
        std::vector<Mat4> bindPoses;
        std::vector<std::vector<std::int32_t>> triangles;
        std::vector<BlendShape> blendShapes;
        Bounds bounds;
    };

    void Release() override;
    void MarkChanged(int stream);

    Data m_data;
    std::uint64_t m_revision = 0;
    /// A bit for each stream that the GPU has not seen.
    unsigned m_staleStreams = 0;
    std::unique_ptr<gl::MeshBuffers> m_buffers;
};

} // namespace engine
