/*
 * Stateless arithmetic that turns a face's measures into local bone positions, a width scale and
 * texture shifts.
 */
#include "avatar/parts/FacePlacement.h"

#include <algorithm>

namespace FacePlacement {

Vec3 EyePosition(const Vec3& rest, float eyeWidthScale, Side side) {
    // At scale 1 the shift is zero; 1.1 gives 1 mm forward, 1.2 or more the full 2 mm, and 0.75 or
    // less 1.2 mm back.
    const float forward = eyeWidthScale > 1 ? std::min((eyeWidthScale - 1) / 0.2f, 1.0f) * 0.002f
                                            : std::min((1 - eyeWidthScale) * 4, 1.0f) * -0.0012f;
    const float outward = side == Side::Left ? -0.0005f : 0.0005f;
    return {eyeWidthScale * rest.x + outward, rest.y, rest.z + forward};
}

TeethDepths Teeth(TeethDepths rest, TeethDepths mouthOffsets) {
    const auto follow = [](float offset) { return std::clamp(offset, -0.02f, 0.0f); };
    const float upper = rest.upper + follow(mouthOffsets.upper);
    // The cap comes after both offsets: with the upper teeth at 0.04, a lower value of 0.049
    // becomes 0.04.
    return {upper, std::min(rest.lower + follow(mouthOffsets.lower), upper)};
}

float TeethWidthScale(float mouthWidthScale) {
    return std::clamp(mouthWidthScale, 0.8f, 1.0f);
}

LidShade LidShadeFor(float upperLidDy, float innerCornerDx, float outerCornerDx) {
    const auto shift = [](float move, float perMetreUp, float perMetreDown) {
        return move * (move >= 0 ? perMetreUp : perMetreDown);
    };
    // The slope depends on the sign: 0.001 m up shifts y by about 0.080, 0.001 m down by about
    // -0.015.
    return {shift(upperLidDy, 80.213905f, 14.503817f), shift(innerCornerDx, -50.36374f, -58.327934f),
            shift(outerCornerDx, 162.73393f, 29.585796f)};
}

} // namespace FacePlacement
