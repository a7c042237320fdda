#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

namespace tessil {

/// A garment's motion during one animator state, sampled evenly over the state's length: frame k lies at k / frameCount
/// of it, and the motion after the last frame leads back into the first, as the state loops.
struct ClothClip {
    std::uint32_t nameHash = 0;
    std::uint32_t frameCount = 0;
    /// Frame after frame, how far each vertex lies from its rest position, before skinning.
    std::vector<glm::vec3> displacements;

    static void Fields(auto& self, auto& io) { io(self.nameHash, self.frameCount, self.displacements); }
};

struct ClothAnimationSet {
    static constexpr std::string_view kTag = "tsclanim";

    std::uint32_t vertexCount = 0; ///< Of the garment.
    std::vector<ClothClip> clips;

    void Validate() const;
    static void Fields(auto& self, auto& io) { io(self.vertexCount, self.clips); }
};

/// The particles of a garment, as a cloth solver starts from them.
struct ClothBlueprint {
    static constexpr std::string_view kTag = "tsclblue";

    std::int32_t subDataMasks = 0;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> restPositions;
    std::vector<glm::vec4> orientations;
    std::vector<glm::vec4> restOrientations;
    std::vector<glm::vec3> velocities;
    std::vector<glm::vec3> angularVelocities;
    std::vector<float> invMasses;
    std::vector<float> invRotationalMasses;
    std::vector<std::int32_t> phases;
    std::vector<glm::vec3> principalRadii;
    std::vector<std::int32_t> boneNames;
    std::vector<std::int32_t> deformableTriangles;
    std::vector<glm::vec3> restNormals;
    std::vector<float> areaContribution;

    void Validate() const;
    static void Fields(auto& self, auto& io) {
        io(self.subDataMasks, self.positions, self.restPositions, self.orientations, self.restOrientations,
           self.velocities, self.angularVelocities, self.invMasses, self.invRotationalMasses, self.phases,
           self.principalRadii, self.boneNames, self.deformableTriangles, self.restNormals, self.areaContribution);
    }
};

} // namespace tessil
