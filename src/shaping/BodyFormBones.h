#pragma once

#include "engine/math/Math.h"
#include "shaping/BodyProportions.h"

#include <span>
#include <string>
#include <string_view>

/// The bones of the standard skeleton that the body form moves.
namespace BodyFormBones {

struct BaseBone {
    std::string_view name;
    /// In the standard body, in the parent's space.
    engine::Vec3 position;
    /// The factor that stretches the position with the height, if any.
    float BodyProportions::Coefficients::*stretch = nullptr;
};

std::span<const BaseBone> baseBones();

/// The path from the root bone to a bone of baseBones, or to one between them. Throws for any other name.
std::string PathOf(std::string_view name);

} // namespace BodyFormBones
