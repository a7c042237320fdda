#pragma once

#include "tessil/data/Mesh.h"
#include "tessil/data/VertexMatch.h"
#include "tessil/texture/Pixels.h"

#include <functional>

namespace tessil {

/// Paints a square map in the layout of a mesh's first uv set, with values from 0 to 1.
///
/// Where the layout overlaps itself the larger value stays. Islands are padded, so that filtering does not reach
/// `background`. The whole map is background for a mesh without a layout, or with one that repeats.
Pixels BakeLayoutMap(const Mesh& mesh, uint32_t size, glm::vec4 background,
                     const std::function<glm::vec4(const SurfacePoint&)>& paint);

/// The triangles of all sub-meshes.
std::vector<glm::ivec3> TrianglesOf(const Mesh& mesh);

} // namespace tessil
