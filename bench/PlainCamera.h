#pragma once

#include "core/Types.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Renderer.h"

#include <span>
#include <vector>

/// What the yardstick of a frame does for each pixel of a triangle: sample the material's main texture, or write one
/// colour. Both are unlit and depth-tested.
enum class PlainLook { Textured, Flat };

/// The yardstick of the frame benchmarks: a disabled camera with the view of `view` that draws layer 0 to the screen,
/// each sub-mesh once, in one pass.
Handle<engine::Camera> AddPlainCamera(const engine::Camera& view, PlainLook look = PlainLook::Textured);

/// The renderers that `camera` shows besides those of `figure` and its children: scenery that shares the figure's
/// layer, such as a floor or a light beam. Found once, before the turns.
std::vector<Handle<engine::Renderer>> SceneryBeside(const engine::Camera& camera, const Handle<Node>& figure);

/// Renders `camera` with `scenery` left out of that render alone, so that the yardstick draws the same triangles
/// whatever a level adds to the scene.
void RenderWithout(engine::Camera& camera, std::span<const Handle<engine::Renderer>> scenery);

/// Wall and processor seconds that `draw` takes, until the GPU has finished. The processor time is the whole process's,
/// so that it holds the work of the software driver's rasteriser and compute threads.
glm::dvec2 DrawingSeconds(const Action& draw);

/// The draw calls that `draw` makes.
std::int64_t DrawCallsOf(const Action& draw);
