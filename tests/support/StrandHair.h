#pragma once

#include "core/Types.h"

#include <vector>

namespace ADE {
class AvatarHairDataEntity;
}

namespace test {

/// The make of a spring mesh hair for the GPU spring tests and benchmarks: a root "Hair" under "HeadLine", at the
/// origin of its parent, and strands of `strandBones` bones, each bone pointing along its local -x at its child.
struct StrandHair {
    std::vector<int> strandBones;
    /// The head line's place in the mesh's space.
    Vec3 headLine{0, 1.5f, 0};
    /// Where strand s starts from the root: s times this, plus `firstOffset`.
    Vec3 strandSpacing{0, 0, 0.05f};
    Vec3 firstOffset{0};
    float segment = 0.1f;
    /// Vertices of the mesh around each bone, weighted to it alone; one sits on the bone.
    int ring = 1;
    float ringRadius = 0.01f;
};

/// With spring settings of gravity 0.1 and a wind record that blows `windForce`.
Ref<ADE::AvatarHairDataEntity> MakeStrandHair(const StrandHair& make, bool withWind = true, float windForce = 0);

} // namespace test
