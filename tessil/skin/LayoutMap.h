#pragma once

#include "tessil/data/Mesh.h"
#include "tessil/data/VertexMatch.h"
#include "tessil/gl/Pixels.h"

#include <functional>

namespace tessil {

/// Paints a square map in the layout of a mesh's first uv set, with values from 0 to 1.
///
/// A layout that leaves the unit square is taken as repeating, each triangle in the tile of its centre, and the map as
/// one tile of it. Where the layout overlaps itself the larger value stays. Islands are padded, so that filtering does
/// not reach `background`. Throws std::runtime_error for a mesh without a layout, or with one that covers no texel.
/// `paint` is called on the library's threads too, several at once, and must be safe to call so; the map does not
/// depend on how many there are.
Pixels BakeLayoutMap(const Mesh& mesh, uint32_t size, glm::vec4 background,
                     const std::function<glm::vec4(const SurfacePoint&)>& paint);

/// The triangles of all sub-meshes.
std::vector<glm::ivec3> TrianglesOf(const Mesh& mesh);

} // namespace tessil
