#pragma once

#include "core/Types.h"

class AvatarEx;

/// The camera of a portrait photograph, placed from the head so that every avatar is framed alike: level, at the
/// height of the eyes and a fixed distance from them, which the middle of the picture shows.
namespace PortraitCamera {

constexpr int kWidth = 720;
constexpr int kHeight = 960;
constexpr float kDistance = 0.6f;
/// Vertical, in degrees: the head with the neck below it, as a phone held at arm's length takes it.
constexpr float kFieldOfView = 36;

struct Placement {
    Vec3 position;
    Quat rotation;
};

/// Where the head is: the midpoint between the eyeballs and the way the face looks.
struct Head {
    Vec3 eyes;
    Vec3 facing;
};

/// Stands in front of the face, or `turn` degrees round from there about the vertical through the eyes, and looks at
/// them, level. Only the level part of the facing counts: a bowed head is taken from eye height all the same.
Placement Place(const Head& head, float turn = 0);

/// From the avatar's eye bones as the last late update left them, and the turn of its root.
Head HeadOf(const AvatarEx& avatar);

/// Puts the main camera there, with the portrait's field of view, for the frames that follow.
void Aim(const Placement& placement);

} // namespace PortraitCamera
