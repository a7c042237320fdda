/*
 * Works out how far a camera may zoom and move sideways around a pose, and what a step that goes
 * too far does instead. ViewDistance and LookAtOffset measure where the camera is, the damping
 * functions turn such a measure into a factor for the step, and the overrun functions tell when to
 * spring back and where to. Nothing is stored here: each result depends on the arguments alone.
 */
#include "states/camera/ScopedRegionBox.h"

using engine::Clamp01, engine::Lerp;

namespace ScopedRegion {
namespace {

constexpr float kDampedPart = 0.2f;
// The restore constants are parts of the limit. Past a Valve the step springs back, and the
// matching Value is where the glide ends.
constexpr float kPinchMaxRestoreValve = 0.89f;
constexpr float kPinchMaxRestoreValue = 0.9f;
constexpr float kPinchMinRestoreValve = 0.95f;
constexpr float kPinchMinRestoreValue = 0.96f;
constexpr float kMoveRestoreValve = 0.99f;
constexpr float kMoveRestoreValue = 0.9f;

/// 1 until `part` passes 80 % of the way, then down to `least` at the end.
float Damping(float part, float least) {
    // With `least` 0.1, a part of 0.9 gives (0.9 - 0.8) / 0.2 = 0.5 and so a factor of 0.55. The
    // clamp keeps parts below 0.8 at 1 and parts beyond 1 at `least`.
    return Lerp(1.0f, least, Clamp01((part - (1 - kDampedPart)) / kDampedPart));
}

} // namespace

float ViewDistance(Vec3 forward, Vec3 lookAt, Vec3 position) {
    // Signed: negative once the camera has passed the plane. `forward` must have length 1 for the
    // result to be in metres.
    return glm::dot(forward, lookAt - position);
}

Vec3 LookAtOffset(Vec3 lookAt, Vec3 desiredLookAt, Vec3 forward) {
    const Vec3 offset = lookAt - desiredLookAt;
    // Takes away the share along `forward`, which is exact only for a `forward` of length 1.
    return offset - forward * glm::dot(offset, forward);
}

float ZoomDamping(const ScopedRegionBox& box, float viewDistance, bool isPinchIn) {
    const float desired = box.desiredViewDistance;
    // Negative while the camera is on the other side of the desired distance; the clamp below
    // makes that 0, so a step leading back from the opposite limit is not slowed. The offset used
    // as divisor must not be 0.
    const float overrun =
        isPinchIn ? (viewDistance - desired) / box.maxViewOffset : (desired - viewDistance) / box.minViewOffset;
    // 0 at the near limit and 1 at the far one. With a desired distance of 0.5 and offsets of 0.1
    // and 0.3, a camera at 0.5 gives 0.1 / 0.4 = 0.25 and a speed-up of 1.5.
    const float back =
        Clamp01((viewDistance - (desired - box.minViewOffset)) / (box.minViewOffset + box.maxViewOffset));
    return Damping(Clamp01(overrun), 0.1f) * Lerp(1.0f, 3.0f, back);
}

std::optional<ZoomSpringBack> ZoomOverrun(const ScopedRegionBox& box, float viewDistance, bool isPinchIn) {
    const float desired = box.desiredViewDistance;
    const float beyond = viewDistance - desired;
    // With a maxViewOffset of 0.1, a step to 0.095 beyond the desired distance passes 0.089, so
    // the zoom jumps to 0.1 beyond and glides to 0.09.
    if (isPinchIn && beyond > box.maxViewOffset * kPinchMaxRestoreValve)
        return ZoomSpringBack{desired + box.maxViewOffset, desired + box.maxViewOffset * kPinchMaxRestoreValue};
    if (!isPinchIn && -beyond > box.minViewOffset * kPinchMinRestoreValve)
        return ZoomSpringBack{desired - box.minViewOffset, desired - box.minViewOffset * kPinchMinRestoreValue};
    return std::nullopt;
}

float MoveDamping(const ScopedRegionBox& box, float offsetLength) {
    return Damping(offsetLength / box.maxMoveDistance, 0.2f);
}

bool MoveOverruns(const ScopedRegionBox& box, float offsetLength) {
    return offsetLength / box.maxMoveDistance > kMoveRestoreValve;
}

Vec3 MoveSpringBack(const ScopedRegionBox& box, Vec3 lookAt, Vec3 desiredLookAt, Vec3 forward, Vec3 back) {
    const Vec3 offset = LookAtOffset(lookAt, desiredLookAt, forward);
    // A dot product of about 0 or less means that `back` does not lead outwards; the small
    // tolerance lets rounding through when it runs along the edge.
    if (glm::dot(offset, back) <= 0.00001f && glm::length(offset + back) <= box.maxMoveDistance)
        return back;
    // A displacement, not a point: added to `lookAt` it lands 0.054 from the desired point when
    // maxMoveDistance is 0.06. It also takes out any difference along `forward`, since `offset`
    // has none.
    return desiredLookAt + engine::Normalize(offset) * (box.maxMoveDistance * kMoveRestoreValue) - lookAt;
}

} // namespace ScopedRegion
