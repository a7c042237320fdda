#pragma once

#include "tessil/data/ClothData.h"
#include "tessil/data/Mesh.h"

#include <glm/mat4x4.hpp>

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace tessil {

/// One frame of a deformed garment, in the space its bone matrices lead to.
struct PosedVertices {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    /// w is the handedness.
    std::vector<glm::vec4> tangents;

    void Resize(std::size_t vertexCount);
};

/// A clip's displacements at a normalised time, between its two nearest frames. The clip loops: its last frame runs
/// on into its first, and only the fraction of the time counts.
void SampleClip(const ClothClip& clip, float normalizedTime, std::span<glm::vec3> displacements);
/// Moves `displacements` toward the clip's at its time, by `weight` from 0 (none of it) to 1.
void BlendClip(const ClothClip& clip, float normalizedTime, float weight, std::span<glm::vec3> displacements);

/// The rotation of a bone's matrix, without its scale: the first axis kept, the others made square to it.
glm::mat3 RotationOf(const glm::mat4& bone);

/// The rest shape of a garment and how its bones move it.
class ClothPose {
public:
    /// Throws when the mesh contradicts itself.
    explicit ClothPose(Mesh mesh);

    std::size_t vertexCount() const { return m_positions.size(); }
    std::size_t boneCount() const { return m_bindPoses.size(); }

    /// The mesh as stored.
    void Rest(PosedVertices& out) const;
    /// Skins every vertex with one matrix for each bone of the mesh, displaced by `legScale` times its displacement:
    /// before skinning, or, given a `swingFrame`, after it, turned as that frame is. Normals follow the displaced
    /// surface; no memory is requested.
    void Pose(std::span<const glm::mat4> bones, std::span<const glm::vec3> displacements, float legScale,
              const std::optional<glm::mat3>& swingFrame, PosedVertices& out) const;

private:
    std::vector<glm::vec3> m_positions;
    std::vector<glm::vec3> m_normals;
    std::vector<glm::vec4> m_tangents;
    std::vector<BoneWeight> m_weights;
    std::vector<glm::mat4> m_bindPoses;
    std::vector<std::uint32_t> m_triangles;
    /// For each vertex, the first one at the same place, so that seams do not split the shading.
    std::vector<std::uint32_t> m_welded;
};

} // namespace tessil
