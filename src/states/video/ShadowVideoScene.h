#pragma once

#include "core/Types.h"

#include <string>

/// The pre-rendered floor shadow in place of the one that the studio floor works out: a node "Scene" that plays the
/// video into the floor's shade, with the example that keeps it in step with the main avatar.
namespace ShadowVideoScene {

/// Made once: while the node is there, nothing changes. Without a studio floor the video plays onto nothing.
Handle<Node> Show(const std::string& video);
/// Switches between the video's shadow and the floor's own; for comparing the two.
void SetShown(bool shown);

} // namespace ShadowVideoScene
