#pragma once

#include "tools/content/art/ClothSim.h"
#include "tools/content/art/Motion.h"

namespace Sample {

/// A garment's motion through one body clip, sampled evenly over its length; the last frame leads back into the first.
struct ClothClip {
    std::string name;
    int frameCount = 0;
    /// Frame after frame, how far each vertex lies from its rest place before it is skinned.
    std::vector<glm::vec3> displacements;
};

/// The hips and thighs of a skin as capsules that follow the hip and knee joints: one between the hips, and one down
/// each thigh from a fifth of the way to the knee, where the pelvis no longer hides it.
class HipsAndThighs {
public:
    /// Of `skin`, bound in `rest`.
    HipsAndThighs(const Model& skin, const Rig& rest);

    std::vector<Capsule> In(const Rig& pose) const;

private:
    struct Limb {
        int from, to;
        float start;
        glm::vec2 radii;
    };
    std::vector<Limb> m_limbs;
};

/// Swings a garment, bound in `rest`, through every body clip of the choreographer. Above the height `pinnedAbove`
/// it moves with the body as it is skinned; below, it hangs from there, around the hips and thighs of `skin`.
std::vector<ClothClip> BakeCloth(const Model& garment, const Model& skin, const Rig& rest,
                                 const Choreographer& choreographer, const Json& recipe);

} // namespace Sample
