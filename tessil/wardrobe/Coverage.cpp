#include "tessil/wardrobe/Coverage.h"

#include "tessil/skin/LayoutMap.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>

namespace tessil {
namespace {

constexpr uint32_t kMapSize = 256;

// Metres.
constexpr float kSampleSpacing = 0.015f;
/// A garment that is farther away than this cannot be pierced, and one may see in between.
constexpr float kReach = 0.04f;
/// The distance over which visibility falls from 1 to 0.
constexpr float kRamp = 0.03f;
/// Beyond this a garment hides nothing, however wide its margin.
constexpr float kHidesWithin = kReach + kRamp;
constexpr float kFar = 1;
/// The distance from an open edge within which the grid looks for the nearest point of the edge.
constexpr float kNearRim = 0.3f;

/// Meshes come from the network: however large a triangle is, it gets a bounded number of samples.
constexpr float kMostStepsAlongEdge = 48;

int StepsAlong(float length) {
    return static_cast<int>(std::fmax(1.0f, std::fmin(std::ceil(length / kSampleSpacing), kMostStepsAlongEdge)));
}

std::map<uint32_t, glm::mat4> WorldMatrices(const Skeleton& skeleton) {
    std::map<uint32_t, glm::mat4> world;
    for (const Bone& bone : skeleton.bones) {
        const glm::quat rotation(bone.rotation.w, bone.rotation.x, bone.rotation.y, bone.rotation.z);
        const glm::mat4 local = glm::translate(glm::mat4(1), bone.position) * glm::mat4_cast(rotation) *
                                glm::scale(glm::mat4(1), bone.scale);
        const auto parent = world.find(bone.parentNameHash);
        world.emplace(bone.nameHash, parent == world.end() ? local : parent->second * local);
    }
    return world;
}

/// Points along the edges that only one triangle has. The seams of the layout are not among them.
std::vector<glm::vec3> RimOf(const Mesh& mesh) {
    const std::vector<glm::vec3>& vertices = mesh.channels.vertices;
    std::map<std::array<long, 3>, int> firstAt;
    std::vector<int> welded;
    for (const glm::vec3& vertex : vertices) {
        const glm::vec3 cell = vertex * 1e5f;
        const std::array key{std::lround(cell.x), std::lround(cell.y), std::lround(cell.z)};
        welded.push_back(firstAt.try_emplace(key, static_cast<int>(welded.size())).first->second);
    }

    std::map<std::pair<int, int>, int> uses;
    for (const glm::ivec3& triangle : TrianglesOf(mesh)) {
        for (int corner = 0; corner < 3; ++corner)
            ++uses[std::minmax(welded[triangle[corner]], welded[triangle[(corner + 1) % 3]])];
    }

    std::vector<glm::vec3> rim;
    for (const auto& [edge, count] : uses) {
        if (count != 1)
            continue;
        const glm::vec3 from = vertices[edge.first], to = vertices[edge.second];
        const int steps = 2 * StepsAlong(glm::distance(from, to));
        for (int step = 0; step <= steps; ++step)
            rim.push_back(glm::mix(from, to, static_cast<float>(step) / static_cast<float>(steps)));
    }
    return rim;
}

glm::vec3 NormalAt(const Mesh& mesh, const SurfacePoint& point) {
    return mesh.channels.normals.empty() ? glm::vec3(0) : point.Sample(mesh.channels.normals);
}

} // namespace

Mesh PosedAtRest(Mesh mesh, const Skeleton& skeleton) {
    const std::map<uint32_t, glm::mat4> world = WorldMatrices(skeleton);
    std::vector<std::optional<glm::mat4>> skinning(mesh.boneNames.size());
    for (size_t i = 0; i < skinning.size(); ++i) {
        if (const auto bone = world.find(static_cast<uint32_t>(mesh.boneNames[i])); bone != world.end())
            skinning[i] = bone->second * mesh.bindPoses.at(i);
    }

    for (size_t i = 0; i < mesh.boneWeights.size(); ++i) {
        const BoneWeight& weight = mesh.boneWeights[i];
        glm::mat4 blend(0);
        float total = 0;
        for (int slot = 0; slot < 4; ++slot) {
            if (const auto& matrix = skinning.at(weight.bones[slot])) {
                blend += *matrix * weight.weights[slot];
                total += weight.weights[slot];
            }
        }
        if (total <= 0)
            continue;
        blend /= total;
        mesh.channels.vertices.at(i) = blend * glm::vec4(mesh.channels.vertices.at(i), 1);
        if (!mesh.channels.normals.empty())
            mesh.channels.normals[i] = glm::mat3(blend) * mesh.channels.normals[i];
    }
    return mesh;
}

Cover::Samples Cover::Sample(const Mesh& garment) {
    const std::vector<glm::vec3>& vertices = garment.channels.vertices;
    Samples samples;
    for (const glm::ivec3& triangle : TrianglesOf(garment)) {
        const glm::vec3 a = vertices[triangle.x], b = vertices[triangle.y], c = vertices[triangle.z];
        const int steps = StepsAlong(std::max({glm::distance(a, b), glm::distance(b, c), glm::distance(c, a)}));
        // The centres of the upright small triangles, so that neighbours do not sample their common edge twice.
        for (int i = 0; i < steps; ++i) {
            for (int j = 0; i + j < steps; ++j) {
                const glm::vec2 shares = (glm::vec2(i, j) + 1.0f / 3) / static_cast<float>(steps);
                const SurfacePoint point{triangle, {1 - shares.x - shares.y, shares}};
                samples.positions.push_back(point.Sample(vertices));
                samples.normals.push_back(NormalAt(garment, point));
            }
        }
    }

    samples.insets.assign(samples.positions.size(), kFar);
    if (const std::vector<glm::vec3> rim = RimOf(garment); !rim.empty()) {
        // Most samples lie near an edge, and the grid finds theirs exactly; the tree serves the others.
        std::optional<SampleGrid> nearRim;
        try {
            nearRim.emplace(rim, kNearRim);
        } catch (const std::exception&) {
            // No edge point is a number; the tree says what that means, as it always has.
        }
        std::optional<PointTree> rimTree;
        std::ranges::transform(samples.positions, samples.insets.begin(), [&](glm::vec3 position) {
            if (const auto around = nearRim ? nearRim->Around(position) : std::nullopt)
                return around->distance;
            if (!rimTree)
                rimTree.emplace(PointTree::Of(rim));
            return rimTree->Around(position).distance;
        });
    }
    return samples;
}

Cover::Cover(const Mesh& garment, float margin)
    : m_samples(Sample(garment)), m_grid(m_samples.positions, kHidesWithin), m_margin(margin) {}

float Cover::Visibility(glm::vec3 position, glm::vec3 normal) const {
    const std::optional<PointTree::Neighbourhood> around = m_grid.Around(position);
    if (!around)
        return 1;
    const auto [nearest, gap] = *around;
    // A sleeve beside the waist is near, but faces it.
    if (glm::dot(normal, nearest.Sample(m_samples.normals)) < 0)
        return 1;
    float inset = 0;
    for (int i = 0; i < 3; ++i)
        inset += m_samples.insets[nearest.vertices[i]] * nearest.weights[i];
    // The wider the gap, the farther one can look in under an edge.
    const float exposure = std::max(m_margin + gap - inset, gap - kReach);
    return std::clamp(0.5f + exposure / kRamp, 0.0f, 1.0f);
}

Pixels VisibilityMap(const Mesh& garment, std::span<const Cover* const> covers) {
    if (covers.empty())
        return Pixels{{kMapSize, kMapSize}, Bytes(TextureShape{kMapSize, kMapSize}.byteSize(), 255)};
    return BakeLayoutMap(garment, kMapSize, glm::vec4(1), [&](const SurfacePoint& point) {
        const glm::vec3 position = point.Sample(garment.channels.vertices);
        float visibility = 1;
        for (const Cover* cover : covers)
            visibility = std::min(visibility, cover->Visibility(position, NormalAt(garment, point)));
        return glm::vec4(visibility);
    });
}

} // namespace tessil
