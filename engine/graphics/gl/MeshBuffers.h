#pragma once

#include "engine/graphics/gl/Context.h"
#include "engine/math/Math.h"

#include <array>
#include <vector>

namespace engine::gl {

/// The streams up to the last uv set are also the attribute locations of shaders/engine/prelude.glsl.
enum Stream { kPositions, kNormals, kTangents, kColors, kFirstUv, kBoneWeights = kFirstUv + 4, kIndices, kStreamCount };
inline constexpr int kAttributeCount = kBoneWeights;

/// A mesh on the GPU. The buffer of an absent array is empty.
class MeshBuffers {
public:
    std::array<Buffer, kStreamCount> streams;
    /// Where each sub-mesh starts among the indices, and where the last one ends.
    std::vector<int> subMeshStarts{0};
};

/// What skinning writes for each vertex, in the order of the first three streams.
using SkinnedVertex = std::array<Vec4, 3>;

/// Vertices ready to be drawn.
struct Geometry {
    const MeshBuffers* mesh = nullptr;
    Mat4 model{1};
    /// When not 0, a buffer of SkinnedVertex that replaces the mesh's positions, normals and tangents.
    GLuint skinned = 0;
};

} // namespace engine::gl
