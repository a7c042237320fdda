#pragma once

#include "engine/base/Object.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

/// The immediate-mode interface: windows drawn with ImGui calls over the screen after the cameras, fed by the
/// screen's touches. Its draw lists go through the engine's own pipeline. Main thread only.
namespace engine::Gui {

/// Calls `draw` in every frame's interface pass while `owner` lives; `draw` makes ImGui calls.
void AddWindow(const Handle<Object>& owner, std::function<void()> draw);

/// The font of every label: a TrueType file or collection at `pixels` high. Only printable ASCII and the
/// characters of `glyphs` are rasterised, so give every label that will be drawn. Throws for bytes that are not a font.
void SetFont(std::vector<std::uint8_t> file, float pixels, std::string_view glyphs);
bool hasFont();

/// Runs the windows and draws them into the active target; the screen overlay of every frame.
void DrawPass();

/// The number of triangles the last pass drew.
int lastTriangleCount();

} // namespace engine::Gui
