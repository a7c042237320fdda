#pragma once

#include "tessil/data/Mesh.h"
#include "tessil/skin/Thumbnail.h"

#include <glm/vec4.hpp>

/// The standard avatar's skin, from the resource archives. Each piece is loaded on first use and kept until the library
/// shuts down; one that no archive holds throws, unless it says otherwise. Main thread only.
namespace tessil::StandardSkin {

/// All but the last lie in the head's layout.
enum class Map { Head, Normal, Surface, SkinMask, EyebrowMask, Body };

GLuint Texture(Map map);
const Thumbnail& Small(Map map);

/// The keys of the table of decal triangles that the skin needs.
enum class Region { FrontFace = 1, Cheek = 5, Mouth = 8, Eyeliner = 10 };

/// (u, v, width, height) in the head's layout.
glm::vec4 Rectangle(Region region);

/// Where head and body meet.
struct Neck {
    struct SeamPoint {
        glm::vec3 position;
        glm::vec2 headUv;
    };

    std::vector<SeamPoint> seam;
    Mesh body;
};

/// Of all the files that the skin is loaded from, so that what is drawn from it can be known again. Missing files count
/// as such.
uint32_t Digest();

/// Throws std::runtime_error when the archives lack the seam or the meshes it joins; it is looked for again next time.
const Neck& neck();

} // namespace tessil::StandardSkin
