/*
 * Turns baked displacements and bone matrices into a garment's posed positions, normals and
 * tangents. The constructor takes the mesh apart and checks its indices once, so that posing can
 * index without checks in each frame. A frame samples one clip into a displacement buffer, may
 * blend a second into it, and hands the buffer to the pose. Posing skins the vertices first, then
 * rebuilds the normals from the moved triangles, and last squares the tangents to those normals.
 */
#include "tessil/wardrobe/ClothPose.h"

#include "tessil/data/Checks.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <map>
#include <tuple>

namespace tessil {
namespace {

// `t` is the share of the second frame, from 0 up to 1.
struct FramePair {
    std::size_t first;
    std::size_t second;
    float t;
};

FramePair FramesAt(const ClothClip& clip, float normalizedTime) {
    // With 10 frames, a time of 1.97 becomes 9.7: frames 9 and 0, mixed by 0.7. A time of -0.25
    // counts as 0.75 and gives frames 7 and 8, mixed by 0.5.
    const float time = (normalizedTime - std::floor(normalizedTime)) * static_cast<float>(clip.frameCount);
    const float whole = std::floor(time);
    // The remainder is needed here too: for a tiny negative time the fraction rounds to 1, and
    // `whole` is then the frame count itself.
    const auto frame = static_cast<std::size_t>(whole) % clip.frameCount;
    return {frame, (frame + 1) % clip.frameCount, time - whole};
}

void ForEachSample(const ClothClip& clip, float normalizedTime, std::size_t vertexCount, auto&& use) {
    Require(clip.frameCount > 0 && clip.displacements.size() == clip.frameCount * vertexCount,
            "A cloth clip does not match its garment.");
    const FramePair frames = FramesAt(clip, normalizedTime);
    const glm::vec3* first = &clip.displacements[frames.first * vertexCount];
    const glm::vec3* second = &clip.displacements[frames.second * vertexCount];
    for (std::size_t v = 0; v < vertexCount; ++v)
        use(v, glm::mix(first[v], second[v], frames.t));
}

// Crosses with the x axis unless `n` lies nearly along it, where the product would be too short to
// normalise. For n = (1, 0, 0) the y axis serves and gives (0, 0, -1).
glm::vec3 AnyPerpendicular(glm::vec3 n) {
    const glm::vec3 axis = std::abs(n.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    return glm::normalize(glm::cross(axis, n));
}

} // namespace

// Call this before Pose, which checks the size of the positions only but writes all three.
void PosedVertices::Resize(std::size_t vertexCount) {
    positions.resize(vertexCount);
    normals.resize(vertexCount);
    tangents.resize(vertexCount);
}

void SampleClip(const ClothClip& clip, float normalizedTime, std::span<glm::vec3> displacements) {
    ForEachSample(clip, normalizedTime, displacements.size(),
                  [&](std::size_t v, glm::vec3 value) { displacements[v] = value; });
}

void BlendClip(const ClothClip& clip, float normalizedTime, float weight, std::span<glm::vec3> displacements) {
    weight = std::clamp(weight, 0.0f, 1.0f);
    ForEachSample(clip, normalizedTime, displacements.size(), [&](std::size_t v, glm::vec3 value) {
        displacements[v] = glm::mix(displacements[v], value, weight);
    });
}

ClothPose::ClothPose(Mesh mesh) {
    mesh.Validate();
    const std::size_t n = mesh.vertexCount();
    Require(mesh.boneWeights.empty() || mesh.boneWeights.size() == n, "A garment's bone weights do not match it.");
    Require(mesh.bindPoses.size() == mesh.boneNames.size(), "A garment's bind poses do not match its bones.");
    // Slots of zero weight may name any bone, because Pose skips them by the same test.
    for (const BoneWeight& weight : mesh.boneWeights) {
        for (int k = 0; k < 4; ++k)
            Require(weight.weights[k] == 0 || InRange(weight.bones[k], mesh.bindPoses.size()),
                    "A garment's vertex names a bone it lacks.");
    }
    m_positions = std::move(mesh.channels.vertices);
    m_normals = std::move(mesh.channels.normals);
    // Fills in normals the mesh lacks and keeps those it has; the tangents are treated likewise.
    m_normals.resize(n, glm::vec3(0, 0, 1));
    m_tangents = std::move(mesh.channels.tangents);
    m_tangents.resize(n, glm::vec4(1, 0, 0, 1));
    m_weights = std::move(mesh.boneWeights);
    m_bindPoses = std::move(mesh.bindPoses);
    for (const std::vector<std::int32_t>& subMesh : mesh.subMeshes) {
        // Has to come before the insertion, which makes the indices unsigned: -1 would turn into
        // 4294967295.
        Require(subMesh.size() % 3 == 0 && AllInRange(subMesh, n), "A garment's triangles do not match it.");
        m_triangles.insert(m_triangles.end(), subMesh.begin(), subMesh.end());
    }
    // Vertices weld only at exactly equal rest positions. If vertices 0 and 7 coincide, both get
    // 0, as the first entry stays; a vertex that is alone gets itself.
    std::map<std::tuple<float, float, float>, std::uint32_t> first;
    m_welded.resize(n);
    for (std::uint32_t v = 0; v < n; ++v) {
        const glm::vec3 p = m_positions[v];
        m_welded[v] = first.try_emplace({p.x, p.y, p.z}, v).first->second;
    }
}

void ClothPose::Rest(PosedVertices& out) const {
    out.positions = m_positions;
    out.normals = m_normals;
    out.tangents = m_tangents;
}

// Both later axes come from cross products, so the result is right-handed even for a mirrored
// bone. Axes (2, 0, 0) and (1, 3, 0) give plain x, y and z. The first two axes must be neither
// zero nor parallel.
glm::mat3 RotationOf(const glm::mat4& bone) {
    const glm::vec3 x = glm::normalize(glm::vec3(bone[0]));
    const glm::vec3 z = glm::normalize(glm::cross(x, glm::vec3(bone[1])));
    return {x, glm::cross(z, x), z};
}

void ClothPose::Pose(std::span<const glm::mat4> bones, std::span<const glm::vec3> displacements, float legScale,
                     const std::optional<glm::mat3>& swingFrame, PosedVertices& out) const {
    Require(bones.size() == m_bindPoses.size() && displacements.size() == vertexCount() &&
                out.positions.size() == vertexCount(),
            "A garment's frame does not match it.");
    for (std::size_t v = 0; v < vertexCount(); ++v) {
        // Without weights or bones the vertex is only displaced, not skinned.
        glm::mat4 skin(1.0f);
        if (!m_weights.empty() && !bones.empty()) {
            skin = glm::mat4(0.0f);
            const BoneWeight& weight = m_weights[v];
            for (int k = 0; k < 4; ++k) {
                if (weight.weights[k] != 0)
                    skin += weight.weights[k] * (bones[weight.bones[k]] * m_bindPoses[weight.bones[k]]);
            }
        }
        const glm::vec3 swing = legScale * displacements[v];
        // Added after skinning, the swing takes only the frame's rotation; added before, it also
        // takes the scale of the vertex's own bones.
        out.positions[v] = swingFrame ? glm::vec3(skin * glm::vec4(m_positions[v], 1.0f)) + *swingFrame * swing
                                      : glm::vec3(skin * glm::vec4(m_positions[v] + swing, 1.0f));
        const glm::mat3 linear(skin);
        // This normal lasts only if the garment has no triangles; otherwise the sums below replace
        // it.
        out.normals[v] = linear * m_normals[v];
        out.tangents[v] = glm::vec4(linear * glm::vec3(m_tangents[v]), m_tangents[v].w);
    }
    if (!m_triangles.empty()) {
        std::fill(out.normals.begin(), out.normals.end(), glm::vec3(0.0f));
        for (std::size_t i = 0; i < m_triangles.size(); i += 3) {
            const glm::vec3 a = out.positions[m_triangles[i]];
            // Left unnormalised: its length is twice the triangle's area, so large triangles weigh
            // more and collapsed ones add nothing.
            const glm::vec3 face =
                glm::cross(out.positions[m_triangles[i + 1]] - a, out.positions[m_triangles[i + 2]] - a);
            for (std::size_t k = 0; k < 3; ++k)
                out.normals[m_welded[m_triangles[i + k]]] += face;
        }
        // Can run in place, since the first vertex of a weld maps to itself and its sum is never
        // changed.
        for (std::size_t v = 0; v < vertexCount(); ++v)
            out.normals[v] = out.normals[m_welded[v]];
    }
    for (std::size_t v = 0; v < vertexCount(); ++v) {
        const float length = glm::length(out.normals[v]);
        // A vertex that no triangle uses has a zero sum and gets +z in place of a division by
        // zero.
        const glm::vec3 n = length > 0 ? out.normals[v] / length : glm::vec3(0, 0, 1);
        out.normals[v] = n;
        // Takes out the part along the normal: (3, 0, 4) with normal (0, 0, 1) leaves (3, 0, 0).
        // When almost nothing is left, a perpendicular is chosen instead.
        const glm::vec3 t = glm::vec3(out.tangents[v]) - glm::dot(glm::vec3(out.tangents[v]), n) * n;
        const float tangentLength = glm::length(t);
        out.tangents[v] = glm::vec4(tangentLength > 1e-6f ? t / tangentLength : AnyPerpendicular(n), out.tangents[v].w);
    }
}

} // namespace tessil
