#pragma once

#include "tools/content/art/Rig.h"

#include <nlohmann/json.hpp>

namespace Sample {

/// The bones that a lock of hanging hair swings on.
struct HairChain {
    /// Of the rig: the root, then the chain from the top of the lock to its end, which is a bone of its own.
    std::vector<int> bones;
};

/// Adds to `rig` a root bone "Hair" under the bone "anchor" and a chain of "bones" bones down the middle of the hair
/// that hangs below the height "below" behind "behind", each pointing its −x at the next. The hanging hair is weighted
/// to the chain, and within "blend" below the top shares its weight with what held it before.
HairChain RigHangingHair(Model& hair, Rig& rig, const nlohmann::ordered_json& recipe);

} // namespace Sample
