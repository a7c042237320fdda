#pragma once

#include "avatar/blendshape/BlendShapeAnimator.h"
#include "core/Json.h"
#include "engine/graphics/Mesh.h"

/// The animator's assets as packaged JSON. Readers throw FormatError for what does not fit together; a texture
/// path that finds nothing leaves the frame without a texture.
namespace BlendShapeAssets {

/// {"meshVertexCount", "shapes": [{"name", "start", "count"}], "indices", "positions", "normals", "tangents"}, the
/// vectors flat.
Json ToJson(const BlendShapeSetMeshData& data);
Owned<BlendShapeSetMeshData> ReadMeshData(const Json& json);

/// {"clips": [{"name", "length", "loop", "curves": [{"shape", "keys": [[time, percent], ...]}]}]}.
Json ToJson(const BlendShapeSetAnimationData& data);
Owned<BlendShapeSetAnimationData> ReadAnimationData(const Json& json);

/// {"shapes": [{"shape", "frames": [{"weight", "destUV": [x, y, width, height], "texture"}]}]}; each texture is a
/// packaged PNG resource, which the set owns.
Owned<BlendShapeSetTextureData> ReadTextureData(const Json& json);

/// The shapes as the engine's own blend shapes of a mesh of `vertexCount` vertices, deltas at every vertex.
std::vector<engine::BlendShape> DenseShapes(const BlendShapeSetMeshData& data, int vertexCount);

/// A curve through keys of [time, value], flat at each key.
engine::AnimationCurve CurveOf(const Json& keys);

} // namespace BlendShapeAssets
