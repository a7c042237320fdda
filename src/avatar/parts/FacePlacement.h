#pragma once

#include "core/Types.h"

/// Where the eyes, the teeth and the lids' shade go on a face whose measures are not the standard ones. Positions are
/// the bones' local ones.
namespace FacePlacement {

enum class Side { Left, Right };

/// Eyes that are further apart also sit further forward.
Vec3 EyePosition(const Vec3& rest, float eyeWidthScale, Side side);

struct TeethDepths {
    float upper;
    float lower;
};
/// The teeth follow a mouth backwards only, and the lower ones never stand before the upper ones.
TeethDepths Teeth(TeethDepths rest, TeethDepths mouthOffsets);
/// The teeth shrink with a narrow mouth, and do not grow with a wide one.
float TeethWidthScale(float mouthWidthScale);

/// The shift of the shade's texture at the upper lid, the inner corner and the outer corner.
struct LidShade {
    float y;
    float xLeft;
    float xRight;
};
/// From how far those three points of the left eye have moved, in metres.
LidShade LidShadeFor(float upperLidDy, float innerCornerDx, float outerCornerDx);

} // namespace FacePlacement
