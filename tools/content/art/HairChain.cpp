/*
 * Gives hanging hair bones to swing on. Spine slices the hair below and behind two limits into
 * levels and finds the middle of each, RigHangingHair sets a root and a chain of bones on these
 * middles, and Along tells it which bones a vertex belongs to. Both the model's weights and the
 * rig are changed in place. New bones go to the end of the rig, so existing indices stay valid.
 */
#include "tools/content/art/HairChain.h"

#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <stdexcept>

namespace Sample {
namespace {

bool Hangs(const glm::vec3& p, float below, float behind) {
    return p.y < below && p.z < behind;
}

/// The middle of the hanging hair at even steps of height, from the top down to its lowest point.
std::vector<glm::vec3> Spine(const Model& hair, float below, float behind, int bones) {
    // If nothing hangs, the lowest point stays at `below`, the step is 0, no vertex falls in a
    // slice, and the error below is raised.
    float lowest = below;
    for (const Vertex& vertex : hair.vertices) {
        if (Hangs(vertex.position, below, behind))
            lowest = std::min(lowest, vertex.position.y);
    }
    // Hair from 1.5 down to 1.1 on 4 bones has a step of 0.1 and gives 5 points, one more than
    // there are segments.
    const float step = (below - lowest) / static_cast<float>(bones);
    std::vector<glm::vec3> points;
    for (int i = 0; i <= bones; ++i) {
        const float height = below - step * static_cast<float>(i);
        glm::vec3 sum(0);
        float count = 0;
        for (const Vertex& vertex : hair.vertices) {
            // A slice reaches half a step up and down. The first and last find hair on one side
            // only, because none hangs above the top or below the lowest point.
            if (Hangs(vertex.position, below, behind) && std::abs(vertex.position.y - height) < step * 0.5f) {
                sum += vertex.position;
                ++count;
            }
        }
        if (count == 0)
            throw std::runtime_error("No hair hangs at a height of " + std::to_string(height));
        // Uses the level's exact height, not the mean of the slice, so the steps stay even and no
        // segment has zero length.
        points.push_back(glm::vec3(sum.x / count, height, sum.z / count));
    }
    return points;
}

/// Where `p` lies along the polyline, in segments from its start.
float Along(const std::vector<glm::vec3>& points, const glm::vec3& p) {
    float best = 0, nearest = 1e9f;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const glm::vec3 d = points[i + 1] - points[i];
        // Clamping keeps the nearest point on the segment, so hair beyond an end counts as at that
        // end. A result of 2.3 means 30% along the third segment.
        const float t = glm::clamp(glm::dot(p - points[i], d) / glm::dot(d, d), 0.0f, 1.0f);
        if (const float distance = glm::distance(p, points[i] + d * t); distance < nearest) {
            nearest = distance;
            best = static_cast<float>(i) + t;
        }
    }
    return best;
}

} // namespace

HairChain RigHangingHair(Model& hair, Rig& rig, const nlohmann::ordered_json& recipe) {
    const float below = recipe.at("below"), behind = recipe.at("behind"), blend = recipe.at("blend");
    const int count = recipe.at("bones");
    const std::vector<glm::vec3> points = Spine(hair, below, behind, count);

    HairChain chain;
    // Places a bone at a world position under `parent` and turns its -x towards the next point.
    // The bone is pushed before it is turned, since the rotation is set by index.
    const auto add = [&](std::string name, int parent, glm::vec3 at, glm::vec3 towards) {
        const glm::mat4 parentWorld = rig.World(parent);
        rig.bones.push_back({std::move(name), parent, glm::vec3(glm::inverse(parentWorld) * glm::vec4(at, 1))});
        const int index = static_cast<int>(rig.bones.size()) - 1;
        rig.SetWorldRotation(index, glm::rotation(glm::vec3(-1, 0, 0), glm::normalize(towards - at)));
        chain.bones.push_back(index);
        return index;
    };
    // The root shares its place and direction with the first bone of the chain.
    int parent = add("Hair", rig.IndexOf(recipe.at("anchor")), points[0], points[1]);
    // Makes one bone more than there are segments. The last sits at the tip and, having no next
    // point, carries on in the direction of the last segment.
    for (int i = 0; i <= count; ++i) {
        const glm::vec3 next = i < count ? points[i + 1] : points[i] + (points[i] - points[i - 1]);
        parent = add("HairTail" + std::to_string(i), parent, points[i], next);
    }

    for (Vertex& vertex : hair.vertices) {
        const glm::vec3 p = vertex.position;
        if (!Hangs(p, below, behind))
            continue;
        // Each bone takes its segment, shared with its neighbour on either side of the segment's middle.
        const float s = glm::clamp(Along(points, p) - 0.5f, 0.0f, static_cast<float>(count - 1));
        const int first = std::min(static_cast<int>(s), count - 1);
        const float share = s - static_cast<float>(first);
        // Index 0 is the root, hence the shift by one. Neither the root nor the bone at the tip
        // receives weight here.
        Weights swung{{chain.bones[1 + first], 1 - share}};
        if (share > 0 && first + 1 < count)
            swung[chain.bones[2 + first]] = share;
        // Eases the hair from its old weights to the chain's; halfway through the blend each has
        // half. Without it the hair would crease at the top.
        const float depth = glm::smoothstep(0.0f, blend, below - p.y);
        Weights weights;
        for (const auto& [bone, weight] : vertex.weights)
            weights[bone] += weight * (1 - depth);
        // Adds instead of assigning, since a bone may be in both sets of weights.
        for (const auto& [bone, weight] : swung)
            weights[bone] += weight * depth;
        vertex.weights = Strongest(weights);
    }
    return chain;
}

} // namespace Sample
