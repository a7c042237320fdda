/*
 * Turns the blend shape recipe into the files that animate a head and a second head: merged vertex
 * offsets, clips, painted overlay frames and the tables that place them. WriteBlendShapes drives
 * it all; MergeExpressions packs the offsets and PaintFrame draws each picture from Ellipse and
 * Stripes. One loop over the frames fills both the animator's list and the second head's texture
 * table, so the second head's files have to be written after it.
 */
#include "avatar/blendshape/BlendShapeAssets.h"
#include "tools/content/Entities.h"
#include "tools/content/Package.h"
#include "tools/content/art/FaceShapes.h"

#include <fmt/format.h>

#include <fstream>
#include <iterator>

namespace Sample {
namespace {

constexpr const char* kFolder = "BlendShapes";
/// Where the system's font package puts the font of the panel's labels.
constexpr const char* kSystemFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

/// 1 inside the rectangle's inscribed ellipse, falling smoothly to 0 at its edge.
float Ellipse(glm::vec2 uv, const UvRect& rect) {
    const glm::vec2 local = (uv - rect.origin) / rect.size * 2.0f - 1.0f;
    const float r = glm::length(local);
    // Outside the ellipse r exceeds 1 and the difference turns negative, hence the clamp. Halfway
    // to the edge r is 0.5 and the result 0.75.
    return glm::clamp(1.0f - r * r, 0.0f, 1.0f);
}

// Peaks at 1 wherever x * count is a whole number and reaches 0 midway between. A higher sharpness
// thins the lines: a quarter of a period from a peak the base is 0.5, which the power 6 brings
// down to about 0.016.
float Stripes(float x, float count, float sharpness) {
    return std::pow(0.5f + 0.5f * std::cos(x * count * 6.2831853f), sharpness);
}

/// A frame laid over `region`: a flush on both cheeks, or creases on the forehead or at the eyes' outer corners.
Picture PaintFrame(const Head& head, const std::string& paint, const std::string& region, float strength, int size) {
    const UvRect rect = head.regions().at(region).rect;
    const auto& regions = head.regions();
    return Picture::Painted({size, size}, [&](glm::vec2 local) {
        // `local` runs across the frame, `uv` across the head's texture. The cheeks are measured
        // in `uv`, so the flush stays on them whatever region the frame covers; the creases are
        // measured in `local` and scale with the region.
        const glm::vec2 uv = rect.origin + local * rect.size;
        float alpha = 0;
        glm::vec3 color(0);
        if (paint == "flush") {
            color = {0.86f, 0.38f, 0.38f};
            alpha = std::max(Ellipse(uv, regions.at("LeftCheek").rect), Ellipse(uv, regions.at("RightCheek").rect));
            alpha *= alpha;
        } else if (paint == "forehead") {
            color = {0.42f, 0.26f, 0.22f};
            // Above the brows: three soft lines across the top half of the region.
            alpha = Stripes(local.y, 6, 6) * glm::smoothstep(0.45f, 0.7f, local.y) *
                    Ellipse(local, {{0.1f, 0.2f}, {0.8f, 1.1f}});
        } else if (paint == "eyeCorners") {
            color = {0.45f, 0.28f, 0.24f};
            const float outer = std::max(glm::smoothstep(0.22f, 0.0f, local.x), glm::smoothstep(0.78f, 1.0f, local.x));
            // The shift grows with the distance from the middle, up to 0.15 at either side, so the
            // creases slant, mirrored left and right.
            alpha = outer * Stripes(local.y + 0.3f * std::abs(local.x - 0.5f), 5, 6) *
                    Ellipse(local, {{-0.1f, 0.1f}, {1.2f, 0.8f}});
        } else {
            throw std::runtime_error(fmt::format("no frame paint {}", paint));
        }
        return glm::vec4(color, glm::clamp(alpha * strength, 0.0f, 1.0f));
    });
}

Json Rect(const UvRect& rect) {
    return Json::array({rect.origin.x, rect.origin.y, rect.size.x, rect.size.y});
}

/// The expressions of every head vertex, merged: each shape keeps the vertices that it moves.
void MergeExpressions(const Head& head, const Json& recipes, BlendShapeSetMeshData& merged) {
    constexpr float kLeastMove = 1e-6f;
    constexpr float kLeastTurn = 1e-3f;
    for (const auto& [name, dense] : FaceBlendShapes(head, recipes)) {
        merged.meshVertexCount = static_cast<std::int32_t>(dense.positions.size());
        // A shape starts where the merged arrays end so far. If the first keeps 10 vertices and
        // the second 4, the second starts at 10 with a count of 4. A shape that moves nothing
        // still gets an entry, with count 0.
        BlendShapeSetMeshData::BlendShape shape{name, static_cast<std::int32_t>(merged.mergedIndicesInMesh.size()), 0};
        for (std::int32_t i = 0; i < merged.meshVertexCount; ++i) {
            // A vertex is dropped only if both changes are tiny; one that stays put while its
            // normal turns by 0.01 is kept. The bounds match those of BlendShapeFile in
            // FaceResources.cpp.
            if (glm::length(dense.positions[i]) <= kLeastMove && glm::length(dense.normals[i]) <= kLeastTurn)
                continue;
            merged.mergedIndicesInMesh.push_back(i);
            merged.mergedDeltaPositions.push_back(dense.positions[i]);
            merged.mergedDeltaNormals.push_back(dense.normals[i]);
            // A zero for each kept vertex keeps this array parallel to the other three.
            merged.mergedDeltaTangents.emplace_back(0);
            ++shape.vertexCount;
        }
        merged.blendShapes.push_back(std::move(shape));
    }
}

Bytes ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error(fmt::format("the font {} is missing: run scripts/setup", path));
    return {std::istreambuf_iterator<char>(file), {}};
}

} // namespace

void WriteBlendShapes(const Studio& studio, const Output& output) {
    const Json recipe = studio.Recipe("blend_shapes");
    const Head& head = studio.head;
    BlendShapeSetMeshData expressions;
    MergeExpressions(head, recipe.at("expressions"), expressions);
    output.JsonResource(fmt::format("{}/head_shapes.json", kFolder), BlendShapeAssets::ToJson(expressions));
    output.JsonResource(fmt::format("{}/head_clips.json", kFolder), recipe.at("clipSets"));

    // The animator's frames, and the second head's, which are the same pictures under texture keys.
    const int size = recipe.at("frameSize");
    Json shapes = Json::array();
    // Keyed by paint: a later frame replaces an earlier one with the same paint, even from another
    // shape, so the recipe has to list the strongest last.
    Json textureDatas = Json::object();
    for (const auto& [shape, frames] : recipe.at("frames").items()) {
        Json entry{{"shape", shape}, {"frames", Json::array()}};
        for (const Json& frame : frames) {
            const std::string paint = frame.at("paint");
            const std::string region = frame.at("region");
            // The number is the count of frames already listed, so a shape's first picture ends in
            // _0 and the next in _1.
            const std::string path = fmt::format("{}/Frames/{}_{}.png", kFolder, shape, entry["frames"].size());
            output.Resource(path, ToPng(PaintFrame(head, paint, region, frame.at("strength"), size)));
            const Json rect = Rect(head.regions().at(region).rect);
            entry["frames"].push_back({{"weight", frame.at("weight")}, {"destUV", rect}, {"texture", path}});
            // The strongest frame of each paint stands for it on the second head.
            textureDatas[paint] = {
                {"Texture", path}, {"OriginX", rect[0]}, {"OriginY", rect[1]}, {"Width", rect[2]}, {"Height", rect[3]}};
        }
        shapes.push_back(std::move(entry));
    }
    output.JsonResource(fmt::format("{}/head_textures.json", kFolder), {{"shapes", shapes}});

    const Json& second = recipe.at("secondHead");
    Json frameDatas = Json::object();
    for (const auto& [shape, keys] : second.at("frames").items())
        frameDatas[shape] = {{"Texture", keys}};
    const std::string part = fmt::format("{}/SecondHead/face.json", kFolder);
    output.JsonResource(part, {{"Name", second.at("object")},
                               {"MaterialIndex", 0},
                               {"TextureDatas", textureDatas},
                               {"FrameDatas", frameDatas}});
    output.JsonResource(fmt::format("{}/SecondHead/config.json", kFolder), {{"PartFiles", Json::array({part})}});
    output.JsonResource(fmt::format("{}/SecondHead/states.json", kFolder),
                        {{"object", second.at("object")}, {"states", second.at("states")}});
    // The font is read last, so a missing one throws after the other files have been handed to
    // `output`.
    output.Resource("Fonts/wqy-microhei.ttc", ReadFile(kSystemFont));
}

} // namespace Sample
