/*
 * Finds and turns bones in a skeleton, trims skin weights and moves a skinned model between poses.
 * Bones hold their place relative to the parent, so world values are worked out by climbing to the
 * root on each call.
 */
#include "tools/content/art/Rig.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <stdexcept>

namespace Sample {

int Rig::IndexOf(const std::string& name) const {
    const auto found = std::ranges::find(bones, name, &Bone::name);
    if (found == bones.end())
        throw std::runtime_error("the rig has no bone " + name);
    return static_cast<int>(found - bones.begin());
}

glm::mat4 Rig::World(int bone) const {
    if (bone < 0)
        return glm::identity<glm::mat4>();
    const Bone& local = bones[bone];
    return glm::translate(World(local.parent), local.position) * glm::mat4_cast(local.rotation);
}

glm::quat Rig::WorldRotation(int bone) const {
    return bone < 0 ? glm::quat(1, 0, 0, 0) : WorldRotation(bones[bone].parent) * bones[bone].rotation;
}

// Takes the parent's world rotation out of the wanted one. Set parents before children, since
// turning a parent later carries its children along.
void Rig::SetWorldRotation(int bone, glm::quat rotation) {
    bones[bone].rotation = glm::normalize(glm::inverse(WorldRotation(bones[bone].parent)) * rotation);
}

Weights Strongest(const Weights& weights) {
    std::vector<std::pair<int, float>> ranked(weights.begin(), weights.end());
    std::ranges::stable_sort(ranked, std::greater(), &std::pair<int, float>::second);
    ranked.resize(std::min<size_t>(ranked.size(), 4));
    // Removing faint weights before the sum lets the rest fill up to 1. Shares 0.5, 0.3, 0.1, 0.06
    // and 0.04 lose the last, and 0.5 becomes 0.5 / 0.96, about 0.521.
    std::erase_if(ranked, [](const auto& weight) { return weight.second < 1e-3f; });
    float sum = 0;
    for (const auto& [bone, share] : ranked)
        sum += share;
    Weights strongest;
    for (const auto& [bone, share] : ranked)
        strongest[bone] = share / sum;
    return strongest;
}

Model Reposed(Model model, const Rig& from, const Rig& to) {
    std::vector<glm::mat4> moves(from.bones.size());
    // Undoes the old pose, then applies the new one. Both rigs must list the same bones in the
    // same order.
    for (int bone = 0; bone < static_cast<int>(moves.size()); ++bone)
        moves[bone] = to.World(bone) * glm::inverse(from.World(bone));
    for (Vertex& vertex : model.vertices) {
        glm::mat4 move(0);
        for (const auto& [bone, share] : vertex.weights)
            move += moves[bone] * share;
        vertex.position = move * glm::vec4(vertex.position, 1);
        // Blended rotations can shrink a vector, so the normal is scaled back to length 1.
        vertex.normal = glm::normalize(glm::mat3(move) * vertex.normal);
    }
    return model;
}

glm::quat RotationBetween(glm::vec3 from, glm::vec3 to) {
    return {glm::normalize(from), glm::normalize(to)};
}

} // namespace Sample
