#pragma once

#include <glm/ext/vector_uint4_sized.hpp>
#include <glm/mat4x4.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tessil {

/// The per-vertex arrays that shaping replaces. Each is absent (empty) or has one element per vertex.
struct MeshChannels {
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec4> tangents;
    std::vector<glm::u8vec4> colors;

    /// The length of the longest channel.
    std::size_t vertexCount() const;
    void Validate() const;
    static void Fields(auto& self, auto& io) { io(self.vertices, self.normals, self.tangents, self.colors); }
};

struct BoneWeight {
    glm::ivec4 bones;
    glm::vec4 weights;
};

struct Mesh {
    static constexpr std::string_view kTag = "tsmesh__";

    std::uint32_t code = 0; ///< Names the vertex order; diffs and match tables refer to it.
    std::string guid;
    std::map<std::string, std::string> attributes;
    MeshChannels channels;
    std::array<std::vector<glm::vec2>, 4> uvs;
    std::vector<std::vector<std::int32_t>> subMeshes;
    std::int32_t rootBoneName = 0;
    std::vector<std::int32_t> boneNames;
    std::vector<glm::mat4> bindPoses;
    std::vector<BoneWeight> boneWeights;

    std::size_t vertexCount() const { return channels.vertices.size(); }
    void Validate() const;
    static void Fields(auto& self, auto& io) {
        io(self.code, self.guid, self.attributes, self.channels, self.uvs, self.subMeshes, self.rootBoneName,
           self.boneNames, self.bindPoses, self.boneWeights);
    }
};

/// Whole replacement channels (not offsets) for the mesh whose code it carries.
struct MeshDiff {
    static constexpr std::string_view kTag = "tsmdiff_";

    std::uint32_t baseMeshCode = 0;
    MeshChannels channels;

    void Validate() const { channels.Validate(); }
    static void Fields(auto& self, auto& io) { io(self.baseMeshCode, self.channels); }
};

} // namespace tessil
