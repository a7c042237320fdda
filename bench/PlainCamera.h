#pragma once

#include "core/Types.h"
#include "engine/graphics/Camera.h"

/// What the yardstick of a frame does for each pixel of a triangle: sample the material's main texture, or write one
/// colour. Both are unlit and depth-tested.
enum class PlainLook { Textured, Flat };

/// The yardstick of the frame benchmarks: a disabled camera with the view of `view` that draws layer 0 to the screen,
/// each sub-mesh once, in one pass.
Handle<engine::Camera> AddPlainCamera(const engine::Camera& view, PlainLook look = PlainLook::Textured);

/// Wall and processor seconds that `draw` takes, until the GPU has finished. The processor time is the whole process's,
/// so that it holds the work of the software driver's rasteriser and compute threads.
glm::dvec2 DrawingSeconds(const Action& draw);

/// The draw calls that `draw` makes.
std::int64_t DrawCallsOf(const Action& draw);
