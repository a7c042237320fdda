/*
 * Converts blend shape assets between JSON and the objects that BlendShapeAnimator plays, and
 * expands merged shapes into per-vertex ones. Mesh data goes both ways with its vectors as flat
 * number lists, which the reader checks against the index list before it returns anything.
 * Animation data also goes both ways: shape names lose their property prefix on the way out and
 * regain it on the way in. Texture data is only read; its images are decoded during the read and
 * belong to the set that is returned. No state is kept between calls.
 */
#include "avatar/blendshape/BlendShapeAssets.h"

#include "core/JsonValueUtil.h"
#include "engine/base/Error.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Texture.h"
#include "engine/platform/Resources.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace BlendShapeAssets {

namespace {

// Writes N components of each vector one after another, so (1, 2, 3) and (4, 5, 6) become [1, 2,
// 3, 4, 5, 6]. The caller picks N, which must not exceed the vector's own size.
template <int N, class Vector>
Json Flat(const std::vector<Vector>& vectors) {
    Json flat = Json::array();
    for (const Vector& v : vectors)
        for (int c = 0; c < N; ++c)
            flat.push_back(JsonValueUtil::ToNumber(v[c]));
    return flat;
}

// The inverse of Flat for a known number of vectors: component c of vector i comes from element i
// * N + c, so with N = 3 the last component of vector 1 is element 5.
template <int N, class Vector>
std::vector<Vector> Unflat(const Json& json, std::string_view key, std::size_t count) {
    const Json& flat = JsonValueUtil::GetList(json, key);
    std::vector<Vector> vectors(count, Vector(0));
    // A null list is accepted and gives zero deltas, so the result still has one vector for each
    // index.
    if (flat.is_null())
        return vectors;
    // The length must match exactly: 2 indices need 6 numbers when N is 3. A shorter list would
    // make the loop below read past its end.
    if (flat.size() != count * N)
        throw engine::FormatError(fmt::format("The blend shapes' {} do not match their indices.", key));
    for (std::size_t i = 0; i < count; ++i)
        for (int c = 0; c < N; ++c)
            vectors[i][c] = flat[i * N + c].get<float>();
    return vectors;
}

} // namespace

Json ToJson(const BlendShapeSetMeshData& data) {
    Json shapes = Json::array();
    for (const auto& shape : data.blendShapes)
        shapes.push_back(
            {{"name", shape.shapeName}, {"start", shape.startIndexInMergedList}, {"count", shape.vertexCount}});
    return {{"meshVertexCount", data.meshVertexCount},     {"shapes", shapes},
            {"indices", data.mergedIndicesInMesh},         {"positions", Flat<3>(data.mergedDeltaPositions)},
            {"normals", Flat<3>(data.mergedDeltaNormals)}, {"tangents", Flat<4>(data.mergedDeltaTangents)}};
}

// The indices are read first, because their number decides how long each vector list must be and
// where a shape's range may end.
Owned<BlendShapeSetMeshData> ReadMeshData(const Json& json) {
    if (!json.is_object())
        throw engine::FormatError("Blend shapes are an object.");
    Owned<BlendShapeSetMeshData> data = engine::Create<BlendShapeSetMeshData>();
    data->meshVertexCount = JsonValueUtil::GetInt(json, "meshVertexCount");
    for (const Json& index : JsonValueUtil::GetList(json, "indices"))
        data->mergedIndicesInMesh.push_back(index.get<std::int32_t>());
    const std::size_t count = data->mergedIndicesInMesh.size();
    // An index addresses a mesh vertex, so it must lie between 0 and meshVertexCount - 1; a mesh
    // count of 0 refuses every index.
    for (const std::int32_t index : data->mergedIndicesInMesh)
        if (index < 0 || index >= data->meshVertexCount)
            throw engine::FormatError("A blend shape moves a vertex that the mesh does not have.");
    data->mergedDeltaPositions = Unflat<3, Vec3>(json, "positions", count);
    data->mergedDeltaNormals = Unflat<3, Vec3>(json, "normals", count);
    data->mergedDeltaTangents = Unflat<4, Vec4>(json, "tangents", count);
    for (const Json& shape : JsonValueUtil::GetList(json, "shapes")) {
        BlendShapeSetMeshData::BlendShape entry{JsonValueUtil::GetString(shape, "name"),
                                                JsonValueUtil::GetInt(shape, "start"),
                                                JsonValueUtil::GetInt(shape, "count")};
        // A range may touch the end of the lists but not pass it: with 7 entries, start 4 and
        // count 3 fit, while start 5 and count 3 throw. Widening the start before the addition
        // keeps two large 32-bit values from overflowing.
        if (entry.startIndexInMergedList < 0 || entry.vertexCount < 0 ||
            std::size_t(entry.startIndexInMergedList) + entry.vertexCount > count)
            throw engine::FormatError(
                fmt::format("The blend shape {} lies outside the merged lists.", entry.shapeName));
        data->blendShapes.push_back(std::move(entry));
    }
    return data;
}

// Spreads each shape's sparse entries over arrays of vertexCount elements, with zero where the
// shape has no entry. Shapes keep their order, so a shape has the same index in both forms.
// Tangent deltas are not carried over.
std::vector<engine::BlendShape> DenseShapes(const BlendShapeSetMeshData& data, int vertexCount) {
    std::vector<engine::BlendShape> shapes;
    for (const auto& shape : data.blendShapes) {
        engine::BlendShape& dense = shapes.emplace_back(engine::BlendShape{shape.shapeName, {}, {}, {}});
        dense.deltaVertices.assign(vertexCount, Vec3(0));
        dense.deltaNormals.assign(vertexCount, Vec3(0));
        for (int k = 0; k < shape.vertexCount; ++k) {
            const std::size_t entry = std::size_t(shape.startIndexInMergedList) + k;
            const std::int32_t vertex = data.mergedIndicesInMesh.at(entry);
            // The caller's vertexCount may differ from data.meshVertexCount, so the index is
            // checked again before it addresses the dense arrays.
            if (vertex < 0 || vertex >= vertexCount)
                throw engine::OutOfRangeError("A blend shape moves a vertex that the mesh does not have.");
            dense.deltaVertices[vertex] = data.mergedDeltaPositions.at(entry);
            dense.deltaNormals[vertex] = data.mergedDeltaNormals.at(entry);
        }
    }
    return shapes;
}

// Entries that are not arrays of at least two elements are skipped, and elements after the second
// are ignored. Without usable keys the curve is built from an empty list.
engine::AnimationCurve CurveOf(const Json& keys) {
    std::vector<engine::Keyframe> frames;
    if (keys.is_array())
        for (const Json& key : keys)
            if (key.is_array() && key.size() >= 2)
                frames.push_back({.time = key[0].get<float>(), .value = key[1].get<float>()});
    return engine::AnimationCurve(std::move(frames));
}

Json ToJson(const BlendShapeSetAnimationData& data) {
    Json clips = Json::array();
    for (const auto& clip : data.clips) {
        Json curves = Json::array();
        for (const auto& curve : clip.shapeCurves) {
            Json keys = Json::array();
            for (const engine::Keyframe& key : curve.curve.keys())
                keys.push_back({JsonValueUtil::ToNumber(key.time), JsonValueUtil::ToNumber(key.value)});
            // The JSON holds the bare shape name, and ReadAnimationData puts the prefix back:
            // "blendShape.smile" is written as "smile". A name without the prefix is written
            // unchanged.
            constexpr std::string_view kPrefix = "blendShape.";
            std::string shape = curve.propertyName;
            if (shape.starts_with(kPrefix))
                shape.erase(0, kPrefix.size());
            curves.push_back({{"shape", shape}, {"keys", keys}});
        }
        clips.push_back({{"name", clip.name},
                         {"length", JsonValueUtil::ToNumber(clip.length)},
                         {"loop", clip.loop},
                         {"curves", curves}});
    }
    return {{"clips", clips}};
}

// Fills the fields that the JSON carries; frameRate, frameCount and maxCurveKeyCount of a clip
// stay 0.
Owned<BlendShapeSetAnimationData> ReadAnimationData(const Json& json) {
    Owned<BlendShapeSetAnimationData> data = engine::Create<BlendShapeSetAnimationData>();
    for (const Json& clip : JsonValueUtil::GetList(json, "clips")) {
        BlendShapeSetAnimationData::AnimationClipInfo info{.name = JsonValueUtil::GetString(clip, "name"),
                                                           .length = JsonValueUtil::GetFloat(clip, "length"),
                                                           .loop = JsonValueUtil::GetBool(clip, "loop")};
        for (const Json& curve : JsonValueUtil::GetList(clip, "curves")) {
            const std::string shape = JsonValueUtil::GetString(curve, "shape");
            // The hash is taken from the bare name because calculatePropertyNameHash accounts for
            // the prefix itself; passing propertyName would count it twice.
            info.shapeCurves.push_back({.propertyName = "blendShape." + shape,
                                        .propertyNameHash = BlendShapeAnimator::calculatePropertyNameHash(shape),
                                        .curve = CurveOf(JsonValueUtil::GetList(curve, "keys"))});
            info.shapeCurves.back().maxKeyCount = info.shapeCurves.back().curve.length();
        }
        data->clips.push_back(std::move(info));
    }
    return data;
}

Owned<BlendShapeSetTextureData> ReadTextureData(const Json& json) {
    Owned<BlendShapeSetTextureData> data = engine::Create<BlendShapeSetTextureData>();
    for (const Json& shape : JsonValueUtil::GetList(json, "shapes")) {
        BlendShapeSetTextureData::ShapeTexture entry{JsonValueUtil::GetString(shape, "shape"), {}};
        for (const Json& frame : JsonValueUtil::GetList(shape, "frames")) {
            BlendShapeSetTextureData::ShapeTextureFrame item{.weight = JsonValueUtil::GetFloat(frame, "weight")};
            const Json& rect = JsonValueUtil::GetList(frame, "destUV");
            // A rectangle that does not have exactly four elements is ignored, and the frame keeps
            // the default that covers the whole colour texture.
            if (rect.is_array() && rect.size() == 4)
                item.destUV =
                    Vec4(rect[0].get<float>(), rect[1].get<float>(), rect[2].get<float>(), rect[3].get<float>());
            const std::string path = JsonValueUtil::GetString(frame, "texture");
            if (const std::optional<Bytes> bytes = engine::Resources::LoadBytes(path)) {
                Owned<engine::Texture> texture(engine::Create<engine::Texture2D>(engine::DecodePng(*bytes)));
                // The frame refers to the texture while the set owns it, so the handle is taken
                // before ownership moves into ownedTextures.
                item.frameTex = texture;
                data->ownedTextures.push_back(std::move(texture));
            }
            // The frame is added even when no texture was found. Frames stay in the order of the
            // JSON, which must therefore list them in ascending weight.
            entry.frames.push_back(item);
        }
        data->shapeTextures.push_back(std::move(entry));
    }
    return data;
}

} // namespace BlendShapeAssets
