#pragma once

#include "core/Json.h"
#include "core/Types.h"

class AvatarEx;

namespace Scenes {

/// The model viewer on the main avatar: turning, parts, shadows, hair models and materials and garments from its panel.
void ViewerScene(const Handle<AvatarEx>& avatar, const Json& numbers);
/// What the viewer shows now, or null without one.
Json ViewerProbe();

} // namespace Scenes
