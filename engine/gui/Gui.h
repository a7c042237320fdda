#pragma once

#include "engine/base/Object.h"
#include "engine/math/Math.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// The immediate-mode interface: windows drawn with ImGui calls over the screen after the cameras, fed by the
/// screen's touches as the mouse. Its draw lists go through the engine's own pipeline. Main thread only.
namespace engine::Gui {

/// Calls `draw` in every frame's interface pass while `owner` lives; `draw` makes ImGui calls or those below.
void AddWindow(const Handle<Object>& owner, std::function<void()> draw);

/// The font of every label: a TrueType file or collection, with its printable ASCII and the characters of `glyphs`
/// at `pixels` high. Only the characters asked for are rasterised, so give every label that will be drawn. Throws for
/// bytes that are not a font.
void SetFont(std::vector<std::uint8_t> file, float pixels, std::string_view glyphs);
/// Asks the font for more characters, or for another size; the atlas is made again before the next pass.
/// Throws without a font.
void AddGlyphs(float pixels, std::string_view glyphs);
bool hasFont();

/// Made with the framework's start, and again after a resume: the context, and the font texture from the font given
/// before. Shutdown drops both with the windows; the font file and the characters asked for stay for the next start.
void Start();
void Shutdown();

/// Runs the windows and draws them into the active target; the screen overlay of every frame.
void DrawPass();

/// The number of triangles the last pass drew.
int lastTriangleCount();
/// The texts of the labels, buttons, grids' buttons and fields that the last pass laid out, in that order.
const std::vector<std::string>& lastTexts();

/// The look of a widget's text: its height in pixels (the nearest size the font was asked for), its colour, and
/// bold where the font has a bold face.
struct Style {
    float size = 14;
    Color32 color{255, 255, 255, 255};
    bool bold = false;
};

// Widgets, laid out top to bottom in a panel, or left to right inside a row. Each takes the size it is given.

/// A transparent window over the whole screen, laid out from its top left corner.
void BeginPanel(std::string_view name);
void EndPanel();
/// Widgets between these stand side by side.
void BeginRow();
void EndRow();
/// Empty room along the panel or the row.
void Space(float pixels);

/// Text drawn from its box's top left corner.
void Label(std::string_view text, Vec2 size, const Style& style);
/// True in the pass in which a press is let go over it.
bool Button(std::string_view text, Vec2 size, const Style& style);
/// True in every pass while it is held down.
bool RepeatButton(std::string_view text, Vec2 size, const Style& style);
/// A horizontal slider; answers the value, moved where it is pressed or dragged. `id` tells sliders apart.
float Slider(std::string_view id, float value, float low, float high, Vec2 size);
/// Buttons for `names`, `perRow` to a row, of `cell` size each; the one chosen stands out. Answers the choice,
/// the pressed one in the pass in which it is let go.
int SelectionGrid(std::string_view id, int selected, std::span<const std::string> names, int perRow, Vec2 cell,
                  const Style& style);
/// Read-only text in a framed box.
void TextField(std::string_view text, Vec2 size, const Style& style);

} // namespace engine::Gui
