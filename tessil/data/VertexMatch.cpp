#include "tessil/data/VertexMatch.h"

#include "tessil/data/Checks.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace tessil {
namespace {

glm::vec3 UnitOrZero(glm::vec3 vector) {
    const float length = glm::length(vector);
    return length > 0 ? vector / length : glm::vec3(0);
}

glm::vec4 AsTangent(glm::vec4 blend) {
    return {UnitOrZero(glm::vec3(blend)), blend.w < 0 ? -1.0f : 1.0f};
}

glm::u8vec4 AsColor(glm::vec4 blend) {
    return {glm::clamp(blend + 0.5f, 0.0f, 255.0f)};
}

template <class T, class Finish>
std::vector<T> Resample(const std::vector<T>& channel, std::span<const SurfacePoint> points, Finish finish) {
    std::vector<T> result;
    if (!channel.empty()) {
        result.reserve(points.size());
        for (const SurfacePoint& point : points)
            result.push_back(finish(point.Sample(channel)));
    }
    return result;
}

} // namespace

void ValidateSurfacePoints(std::span<const SurfacePoint> points, std::size_t vertexCount) {
    constexpr float kLargestWeight = 16;
    for (const SurfacePoint& point : points) {
        for (int corner = 0; corner < 3; ++corner) {
            Require(InRange(point.vertices[corner], vertexCount), "A surface point names a vertex outside its mesh.");
            Require(std::abs(point.weights[corner]) <= kLargestWeight,
                    "A surface point lies far outside its triangle.");
        }
    }
}

void VertexMatch::Validate() const {
    ValidateSurfacePoints(points, matchVertexCount);
    Require(AbsentOrSized(offsets, points.size()), "A match table needs an offset for every vertex, or none.");
}

MeshDiff Retarget(const MeshDiff& source, const VertexMatch& match) {
    const MeshChannels& from = source.channels;
    Require(from.vertexCount() == match.matchVertexCount, "The mesh diff does not fit the match table.");

    MeshDiff result{.baseMeshCode = match.meshCode,
                    .channels = {.vertices = Resample(from.vertices, match.points, std::identity{}),
                                 .normals = Resample(from.normals, match.points, UnitOrZero),
                                 .tangents = Resample(from.tangents, match.points, AsTangent),
                                 .colors = Resample(from.colors, match.points, AsColor)}};
    auto& vertices = result.channels.vertices;
    if (!vertices.empty() && !match.offsets.empty()) {
        std::ranges::transform(vertices, match.offsets, vertices.begin(), std::plus{});
    }
    return result;
}

} // namespace tessil
