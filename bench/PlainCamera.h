#pragma once

#include "core/Types.h"
#include "engine/graphics/Camera.h"

/// The yardstick of the frame benchmarks: a disabled camera with the view of `view` that draws layer 0 to the screen,
/// each triangle once, textured and unlit.
Handle<engine::Camera> AddPlainCamera(const engine::Camera& view);

/// Wall and processor seconds that `draw` takes, until the GPU has finished.
glm::dvec2 DrawingSeconds(const Action& draw);
