#pragma once

#include <glm/ext/vector_uint4_sized.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

namespace tessil {

/// What one shape adds, at full weight, to the vertices that it moves.
struct MeshBlendShape {
    std::uint32_t nameHash = 0; ///< The key of its weight in a parameter table.
    std::vector<std::int32_t> indices;
    std::vector<glm::vec3> deltaPositions;
    std::vector<glm::vec3> deltaNormals;  ///< May be empty.
    std::vector<glm::vec3> deltaTangents; ///< May be empty.

    static void Fields(auto& self, auto& io) {
        io(self.nameHash, self.indices, self.deltaPositions, self.deltaNormals, self.deltaTangents);
    }
};

struct MeshBlendShapeSet {
    static constexpr std::string_view kTag = "tsbsmesh";

    std::uint32_t vertexCount = 0; ///< Of the mesh that the shapes are made for.
    std::vector<MeshBlendShape> shapes;

    void Validate() const;
    static void Fields(auto& self, auto& io) { io(self.vertexCount, self.shapes); }
};

/// The picture that one shape blends into an area of a colour texture.
struct TextureBlendShape {
    std::uint32_t nameHash = 0;
    glm::vec4 area{0, 0, 1, 1}; ///< Origin and size in uv.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<glm::u8vec4> pixels;

    static void Fields(auto& self, auto& io) { io(self.nameHash, self.area, self.width, self.height, self.pixels); }
};

struct TextureBlendShapeSet {
    static constexpr std::string_view kTag = "tsbstex_";

    std::vector<TextureBlendShape> shapes;

    void Validate() const;
    static void Fields(auto& self, auto& io) { io(self.shapes); }
};

} // namespace tessil
