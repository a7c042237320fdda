#pragma once

#include "tools/content/art/Model.h"

#include <glm/gtc/quaternion.hpp>

#include <string>

namespace Sample {

struct Bone {
    std::string name;
    int parent = -1;
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};

    /// Turns a local vector of a left bone into that of its right twin, and back.
    glm::vec3 mirror{-1, 1, 1};
};

/// A skeleton in one pose, parents before children.
struct Rig {
    std::vector<Bone> bones;

    /// Throws for a name that no bone has.
    int IndexOf(const std::string& name) const;

    glm::mat4 World(int bone) const;
    glm::vec3 WorldPosition(int bone) const { return World(bone)[3]; }
    glm::quat WorldRotation(int bone) const;
    void SetWorldRotation(int bone, glm::quat rotation);
};

/// The four strongest weights, adding up to 1.
Weights Strongest(const Weights& weights);

/// A model bound in the pose `from`, skinned into the pose `to`.
Model Reposed(Model model, const Rig& from, const Rig& to);

/// The shortest rotation between two directions of any length.
glm::quat RotationBetween(glm::vec3 from, glm::vec3 to);

} // namespace Sample
