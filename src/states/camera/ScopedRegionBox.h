#pragma once

#include "core/Types.h"

#include <optional>

/// The room that the face-region camera has around a region's pose: along its view, and sideways in the plane that
/// it looks at. Distances are in metres, along the camera's forward direction.
struct ScopedRegionBox {
    float desiredViewDistance = 0;
    /// How much nearer than the desired distance the camera may come.
    float minViewOffset = 0;
    /// How much farther.
    float maxViewOffset = 0;
    /// How far the point looked at may leave the desired one.
    float maxMoveDistance = 0.06f;
};

/// A zoom that crossed a limit jumps to it and glides back inside.
struct ZoomSpringBack {
    float jumpTo;
    float glideTo;
};

namespace ScopedRegion {

/// How far the camera at `position` stands from the plane of `lookAt`, along `forward`.
float ViewDistance(Vec3 forward, Vec3 lookAt, Vec3 position);
/// How far `lookAt` lies from `desiredLookAt` across `forward`.
Vec3 LookAtOffset(Vec3 lookAt, Vec3 desiredLookAt, Vec3 forward);

/// The factor on a zoom step that slows down in the last fifth of the way to the limit in its direction (pinching in
/// goes back, pinching out forward), and speeds up to three times the farther back the camera stands.
float ZoomDamping(const ScopedRegionBox& box, float viewDistance, bool isPinchIn);
/// What a zoom step that would bring the camera to `viewDistance` does instead: past 89 % of the way back or 95 % of
/// the way forward it springs back; otherwise none.
std::optional<ZoomSpringBack> ZoomOverrun(const ScopedRegionBox& box, float viewDistance, bool isPinchIn);

/// The factor on a move step that slows down in the last fifth of the way to the edge, for the length of the offset of
/// the point looked at after the step.
float MoveDamping(const ScopedRegionBox& box, float offsetLength);
/// Whether a move step that leaves an offset of this length springs back: past 99 % of the way.
bool MoveOverruns(const ScopedRegionBox& box, float offsetLength);
/// How far a move that overran glides back: by `back` when that leads inwards and stays inside, or else to 90 % of the
/// edge in the direction in which the point looked at lies.
Vec3 MoveSpringBack(const ScopedRegionBox& box, Vec3 lookAt, Vec3 desiredLookAt, Vec3 forward, Vec3 back);

} // namespace ScopedRegion
