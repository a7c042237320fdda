/*
 * Runs an immediate-mode interface on Dear ImGui around one global State, which holds the context,
 * fonts, registered windows and drawing resources. DrawPass is the frame: it drops windows whose
 * owner is gone, rebuilds fonts if needed, passes in screen size and touch, calls the windows'
 * draw functions, and has Render turn the resulting draw lists into meshes. The panel, row and
 * widget functions belong inside those draw functions, where an ImGui frame is open. The font file
 * and its requests survive Shutdown, so a new context can build the same fonts again.
 */
#include "engine/gui/Gui.h"

#include "engine/base/Error.h"
#include "engine/base/Global.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture.h"
#include "engine/input/Input.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>

namespace engine::Gui {

namespace {

constexpr const char* kShaderName = "Engine/Gui";

struct Window {
    Handle<Object> owner;
    std::function<void()> draw;
};

struct ContextDeleter {
    void operator()(ImGuiContext* context) const { ImGui::DestroyContext(context); }
};

struct FontRequest {
    float pixels;
    std::string glyphs;
};

struct State {
    std::unique_ptr<ImGuiContext, ContextDeleter> context;
    std::vector<Window> windows;
    std::vector<std::uint8_t> fontFile;
    std::vector<FontRequest> requests;
    /// Zero-terminated pairs, as the atlas keeps a pointer to them.
    ImVector<ImWchar> glyphRanges;
    /// The atlas's fonts by height, smallest first.
    std::vector<ImFont*> fonts;
    bool fontsChanged = false;
    Owned<Texture2D> fontTexture;
    Owned<Material> material;
    std::vector<Owned<Mesh>> meshes;
    int triangles = 0;
    std::vector<std::string> texts;
    bool inRow = false;
    bool rowStarted = false;
};

void MakeContext(State& state) {
    state.context.reset(ImGui::CreateContext());
    // CreateContext leaves an existing context current, and reset then destroys that one, so the
    // new context must be selected explicitly.
    ImGui::SetCurrentContext(state.context.get());
    ImGuiIO& io = ImGui::GetIO();
    // With null names ImGui writes neither a settings file nor a log file.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // These pointers belong to the atlas of the context that was just replaced.
    state.fonts.clear();
    // The new context's atlas is not built yet: a texture of an earlier one would leave it so.
    state.fontTexture = {};
    // A font file from before the restart still has to go into the new atlas; the next DrawPass
    // does that.
    state.fontsChanged = !state.fontFile.empty();
    detail::SetOverlay([] { DrawPass(); });
}

// Makes the context on first use, so windows and fonts can be registered without a call to Start.
State& Ready() {
    State& state = Global<State>();
    if (!state.context)
        MakeContext(state);
    ImGui::SetCurrentContext(state.context.get());
    return state;
}

void BuildFontTexture(State& state) {
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    // Builds the atlas if that has not happened yet, with ImGui's built-in font when none was
    // added. The pixels stay the atlas's own, hence the copy below.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    Image image{width, height, {}};
    image.rgba.resize(std::size_t(width) * height * 4);
    // The atlas is top row first, textures bottom row first; the uvs are flipped to match in the shader.
    for (int y = 0; y < height; ++y)
        std::copy_n(pixels + std::size_t(height - 1 - y) * width * 4, width * 4,
                    image.rgba.data() + std::size_t(y) * width * 4);
    state.fontTexture = Create<Texture2D>(image);
    // Render ignores texture ids, as its one material draws everything with the font texture.
    io.Fonts->SetTexID(nullptr);
}

/// One font of every height asked for, each with every character asked for. False when the file does not read.
bool BuildFonts(State& state) {
    ImGuiIO& io = ImGui::GetIO();
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(io.Fonts->GetGlyphRangesDefault());
    std::vector<float> heights;
    for (const FontRequest& request : state.requests) {
        builder.AddText(request.glyphs.data(), request.glyphs.data() + request.glyphs.size());
        heights.push_back(request.pixels);
    }
    // Sorting comes first because unique only removes neighbours: 24, 16, 24 becomes 16, 24. The
    // order also decides ties in FontOf.
    std::ranges::sort(heights);
    heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
    state.glyphRanges.clear();
    builder.BuildRanges(&state.glyphRanges);
    io.Fonts->Clear();
    state.fonts.clear();
    // Cleared before the attempt, so a file that fails is not tried again, with another warning,
    // in each frame.
    state.fontsChanged = false;
    for (const float pixels : heights) {
        ImFontConfig config;
        // The bytes belong to state.fontFile and serve every height; otherwise the atlas would
        // free them itself. The vector must therefore not change while the atlas uses it.
        config.FontDataOwnedByAtlas = false;
        ImFont* font = io.Fonts->AddFontFromMemoryTTF(state.fontFile.data(), int(state.fontFile.size()), pixels,
                                                      &config, state.glyphRanges.Data);
        if (!font) {
            // Fonts added before the failure go too, and with them the pointers in state.fonts, so
            // the list never refers to a half-made atlas.
            io.Fonts->Clear();
            state.fonts.clear();
            return false;
        }
        state.fonts.push_back(font);
    }
    if (!io.Fonts->Build()) {
        io.Fonts->Clear();
        state.fonts.clear();
        return false;
    }
    BuildFontTexture(state);
    return true;
}

// ImGui keeps red in the lowest byte and alpha in the highest: 0xff0000ff gives red 255, green 0,
// blue 0 and alpha 255.
Color32 ToColor(ImU32 packed) {
    return Color32(packed & 0xff, (packed >> 8) & 0xff, (packed >> 16) & 0xff, (packed >> 24) & 0xff);
}

void Render(State& state, const ImDrawData& data, int screenHeight) {
    if (!state.material) {
        const Handle<Shader> shader = Shader::Find(kShaderName);
        if (!shader)
            throw KeyNotFoundError("There is no interface shader.");
        state.material = Create<Material>(shader);
    }
    // Set at each call, because a font rebuild replaces the texture while the material stays.
    state.material->SetTexture("_MainTex", state.fontTexture);
    state.material->SetVector("_GuiScreen", Vec4(data.DisplaySize.x, data.DisplaySize.y, 0, 0));
    state.triangles = 0;
    // There is one mesh for each draw list, reused by position from frame to frame. The pool grows
    // to the largest count seen and does not shrink here.
    while (int(state.meshes.size()) < data.CmdListsCount)
        state.meshes.push_back(Create<Mesh>());
    for (int list = 0; list < data.CmdListsCount; ++list) {
        const ImDrawList& commands = *data.CmdLists[list];
        const Handle<Mesh>& mesh = state.meshes[list];
        mesh->Clear();
        std::vector<Vec3> positions;
        std::vector<Vec2> uvs;
        std::vector<Color32> colors;
        positions.reserve(commands.VtxBuffer.Size);
        for (const ImDrawVert& v : commands.VtxBuffer) {
            positions.emplace_back(v.pos.x, v.pos.y, 0);
            uvs.emplace_back(v.uv.x, v.uv.y);
            colors.push_back(ToColor(v.col));
        }
        mesh->setVertices(std::move(positions));
        mesh->setUv(0, std::move(uvs));
        mesh->setColors32(std::move(colors));
        // Maps submeshes to commands, as skipped commands get no submesh. If command 1 of three is
        // empty, this holds 0 and 2, and submesh 1 is command 2.
        std::vector<int> drawn;
        for (int c = 0; c < commands.CmdBuffer.Size; ++c) {
            const ImDrawCmd& command = commands.CmdBuffer[c];
            if (command.UserCallback || command.ElemCount == 0)
                continue;
            std::vector<std::int32_t> indices(command.ElemCount);
            for (unsigned i = 0; i < command.ElemCount; ++i)
                indices[i] = std::int32_t(commands.IdxBuffer[int(command.IdxOffset + i)] + command.VtxOffset);
            mesh->SetTriangles(std::move(indices), int(drawn.size()));
            drawn.push_back(c);
        }
        for (int sub = 0; sub < int(drawn.size()); ++sub) {
            // On a screen 1000 high, a clip from row 100 to row 300 gives a rectangle that starts
            // at 700 and is 200 high.
            const ImVec4 clip = commands.CmdBuffer[drawn[sub]].ClipRect;
            // The interface counts rows from the top, the pipeline from the bottom.
            const Graphics::ScissorScope scissor(
                Rect{clip.x, float(screenHeight) - clip.w, clip.z - clip.x, clip.w - clip.y});
            Graphics::DrawMeshNow(mesh, Mat4(1), state.material, 0, sub);
            state.triangles += int(commands.CmdBuffer[drawn[sub]].ElemCount / 3);
        }
    }
}

/// The atlas's font nearest to a height; none before a font is set.
ImFont* FontOf(float pixels) {
    // The comparison is strict and the fonts are sorted, so a tie goes to the smaller: with 16 and
    // 24 loaded, 20 gets 16.
    const State& state = Global<State>();
    ImFont* nearest = nullptr;
    for (ImFont* font : state.fonts)
        if (!nearest || std::abs(font->FontSize - pixels) < std::abs(nearest->FontSize - pixels))
            nearest = font;
    return nearest;
}

ImU32 Packed(Color32 color) {
    return IM_COL32(color.r, color.g, color.b, color.a);
}

/// Sets a widget's text look for as long as it lives. The package's font has no bold face, so bold draws regular.
class StyleScope {
public:
    // The font is remembered so that the destructor pops exactly what was pushed; with no font,
    // ImGui's current one stays.
    explicit StyleScope(const Style& style) : m_font(FontOf(style.size)) {
        if (m_font)
            ImGui::PushFont(m_font);
        ImGui::PushStyleColor(ImGuiCol_Text, Packed(style.color));
    }
    ~StyleScope() {
        ImGui::PopStyleColor();
        if (m_font)
            ImGui::PopFont();
    }
    StyleScope(const StyleScope&) = delete;
    StyleScope& operator=(const StyleScope&) = delete;

private:
    ImFont* m_font;
};

/// Puts the next widget beside the one before when inside a row, and keeps its text.
void Place(std::optional<std::string_view> text = std::nullopt) {
    State& state = Global<State>();
    // The exchange yields the old value, so the first widget of a row starts the line and later
    // ones join it. SameLine refers to the item before, so this must run ahead of the widget
    // itself.
    if (state.inRow && std::exchange(state.rowStarted, true))
        ImGui::SameLine();
    if (text)
        state.texts.emplace_back(*text);
}

// ImGui shows only what precedes ## but makes the id from the whole string, so an empty text with
// an id gives a widget without a visible label.
std::string IdOf(std::string_view text, std::string_view id = {}) {
    return fmt::format("{}##{}", text, id);
}

/// TrueType, OpenType and collections of them; the font reader trusts what it is given.
bool LooksLikeFont(std::span<const std::uint8_t> file) {
    if (file.size() < 12)
        return false;
    const std::string_view tag(reinterpret_cast<const char*>(file.data()), 4);
    // The first tag contains zero bytes, so its length must be given; without it the view would
    // end at a zero.
    return tag == std::string_view("\0\1\0\0", 4) || tag == "true" || tag == "ttcf" || tag == "OTTO";
}

/// Adds a request unless the same is there: components ask again at every start, and requests last across restarts.
void Request(State& state, float pixels, std::string_view glyphs) {
    if (std::ranges::any_of(state.requests,
                            [&](const FontRequest& r) { return r.pixels == pixels && r.glyphs == glyphs; }))
        return;
    state.requests.push_back({pixels, std::string(glyphs)});
    state.fontsChanged = true;
}

} // namespace

// With no windows left it returns before anything is reset, so lastTexts and lastTriangleCount
// then still describe the last frame that was drawn.
void DrawPass() {
    State& state = Ready();
    std::erase_if(state.windows, [](const Window& window) { return !window.owner; });
    if (state.windows.empty())
        return;
    if (state.fontsChanged && !BuildFonts(state))
        Log::Warning("The interface's font cannot be read; its labels are drawn in the built-in font.");
    if (!state.fontTexture)
        BuildFontTexture(state);
    ImGuiIO& io = ImGui::GetIO();
    const int width = Screen::width(), height = Screen::height();
    io.DisplaySize = ImVec2(float(width), float(height));
    // ImGui requires a positive time step, and the clock may report 0 for a frame.
    io.DeltaTime = std::max(Time::unscaledDeltaTime(), 1.0f / 1000);
    const std::vector<Touch>& touches = Input::touches();
    if (!touches.empty()) {
        // The first touch plays the mouse. Without touches the position stays where it was, so a
        // release still counts for the widget under the finger.
        const Touch& touch = touches.front();
        io.MousePos = ImVec2(touch.position.x, float(height) - touch.position.y);
        io.MouseDown[0] = touch.phase != TouchPhase::Ended;
    } else {
        io.MouseDown[0] = false;
    }
    state.texts.clear();
    ImGui::NewFrame();
    // A window may add or end windows: walk a copy.
    const std::vector<Window> windows = state.windows;
    for (const Window& window : windows)
        if (window.owner)
            Log::Guard("Gui.Window", window.draw);
    ImGui::Render();
    Render(state, *ImGui::GetDrawData(), height);
}

// The window lives as long as its owner. One added from within a draw function first appears in
// the next frame, because DrawPass walks a copy.
void AddWindow(const Handle<Object>& owner, std::function<void()> draw) {
    Ready().windows.push_back({owner, std::move(draw)});
}

// Builds at once, so a bad file is reported to the caller and the earlier font is put back. It
// must not run inside a draw function, as ImGui locks the atlas while a frame is open.
void SetFont(std::vector<std::uint8_t> file, float pixels, std::string_view glyphs) {
    // Written as a negation so that a NaN height is refused as well.
    if (!LooksLikeFont(file) || !(pixels > 0))
        throw FormatError("The interface's font cannot be read.");
    State& state = Ready();
    std::vector<std::uint8_t> previousFile = std::exchange(state.fontFile, std::move(file));
    const std::vector<FontRequest> previousRequests = state.requests;
    Request(state, pixels, glyphs);
    if (!BuildFonts(state)) {
        state.fontFile = std::move(previousFile);
        state.requests = previousRequests;
        // The failed build has emptied the atlas, so the restored file needs another build, which
        // the next DrawPass does.
        state.fontsChanged = !state.fontFile.empty();
        throw FormatError("The interface's font cannot be read.");
    }
}

// Only records the request; the atlas is rebuilt once in the next DrawPass, however many requests
// came before it.
void AddGlyphs(float pixels, std::string_view glyphs) {
    State& state = Ready();
    if (state.fontFile.empty())
        throw KeyNotFoundError("The interface has no font.");
    if (!(pixels > 0))
        throw std::invalid_argument("A font's height must be positive.");
    Request(state, pixels, glyphs);
}

// The file alone is not enough of an answer, since it outlives the context after Shutdown.
bool hasFont() {
    const State& state = Global<State>();
    return state.context && !state.fontFile.empty();
}

void Start() {
    MakeContext(Global<State>());
}

// Leaves fontFile and requests in place for the next MakeContext. The font pointers must go with
// the context, which owns the atlas they point into.
void Shutdown() {
    State& state = Global<State>();
    state.windows.clear();
    state.context.reset();
    state.fonts.clear();
    state.fontTexture = {};
    state.material = {};
    state.meshes.clear();
    state.texts.clear();
    state.inRow = state.rowStarted = false;
}

int lastTriangleCount() {
    return Global<State>().triangles;
}

// Refers to the live list, which the next DrawPass clears and refills; copy it to keep it.
const std::vector<std::string>& lastTexts() {
    return Global<State>().texts;
}

// Covers the whole screen, and is placed anew each frame so that it follows a change of size. Each
// call needs its EndPanel, whatever Begin returns.
void BeginPanel(std::string_view name) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(float(Screen::width()), float(Screen::height())));
    ImGui::Begin(std::string(name).c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
}

void EndPanel() {
    // Ends a row that was left open, so it cannot reach into the next panel.
    Global<State>().inRow = false;
    ImGui::End();
}

// Rows do not nest: a second call starts the count of widgets again, and one EndRow ends them all.
void BeginRow() {
    State& state = Global<State>();
    state.inRow = true;
    state.rowStarted = false;
}

void EndRow() {
    Global<State>().inRow = false;
}

void Space(float pixels) {
    Place();
    // The gap runs along the layout: Space(20) is 20 wide inside a row and 20 high outside one.
    ImGui::Dummy(Global<State>().inRow ? ImVec2(pixels, 0) : ImVec2(0, pixels));
}

void Label(std::string_view text, Vec2 size, const Style& style) {
    Place(text);
    const StyleScope scope(style);
    // Read after Place, because SameLine moves the cursor.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImDrawList& drawn = *ImGui::GetWindowDrawList();
    drawn.PushClipRect(at, ImVec2(at.x + size.x, at.y + size.y), true);
    drawn.AddText(at, Packed(style.color), text.data(), text.data() + text.size());
    drawn.PopClipRect();
    // Text drawn straight into the draw list takes no room in the layout, so this claims the full
    // size. Longer text is clipped rather than widening the label.
    ImGui::Dummy(ImVec2(size.x, size.y));
}

bool Button(std::string_view text, Vec2 size, const Style& style) {
    Place(text);
    const StyleScope scope(style);
    return ImGui::Button(IdOf(text).c_str(), ImVec2(size.x, size.y));
}

bool RepeatButton(std::string_view text, Vec2 size, const Style& style) {
    Place(text);
    const StyleScope scope(style);
    ImGui::Button(IdOf(text).c_str(), ImVec2(size.x, size.y));
    // True in each frame while the button is held, whereas Button is true once, on release.
    return ImGui::IsItemActive();
}

float Slider(std::string_view id, float value, float low, float high, Vec2 size) {
    Place();
    ImGui::SetNextItemWidth(size.x);
    // A slider is as high as its font plus padding above and below: for a height of 40 and a font
    // of 16 the padding is 12. A height below the font's gives 0.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(ImGui::GetStyle().FramePadding.x, std::max(0.0f, (size.y - ImGui::GetFontSize()) / 2)));
    ImGui::SliderFloat(IdOf("", id).c_str(), &value, low, high, "", ImGuiSliderFlags_AlwaysClamp);
    ImGui::PopStyleVar();
    return value;
}

int SelectionGrid(std::string_view id, int selected, std::span<const std::string> names, int perRow, Vec2 cell,
                  const Style& style) {
    Place();
    const StyleScope scope(style);
    ImGui::PushID(std::string(id).c_str());
    // The group makes the whole grid a single item, so a widget placed after it in a row stands
    // beside the grid and not beside its last cell.
    ImGui::BeginGroup();
    int chosen = selected;
    for (int i = 0; i < int(names.size()); ++i) {
        // With three to a row, cells 0, 3 and 6 start new lines. A perRow of 0 or less counts as
        // 1, which avoids a division by zero.
        if (i % std::max(perRow, 1) != 0)
            ImGui::SameLine();
        // Compared with `selected`, not `chosen`, so a click cannot unbalance the push and pop of
        // the colour. An index outside the list highlights nothing and is returned as it came
        // unless a cell is pressed.
        const bool current = i == selected;
        if (current)
            ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
        // The index keeps cells with equal names apart.
        ImGui::PushID(i);
        // Added directly, because Place would also call SameLine inside a row.
        Global<State>().texts.push_back(names[i]);
        if (ImGui::Button(names[i].c_str(), ImVec2(cell.x, cell.y)))
            chosen = i;
        ImGui::PopID();
        if (current)
            ImGui::PopStyleColor();
    }
    ImGui::EndGroup();
    ImGui::PopID();
    return chosen;
}

// Draws a filled box with text and takes no input. The text is centred vertically: in a box 40
// high, text 16 high starts 12 below the top.
void TextField(std::string_view text, Vec2 size, const Style& style) {
    Place(text);
    const StyleScope scope(style);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 end(at.x + size.x, at.y + size.y);
    ImDrawList& drawn = *ImGui::GetWindowDrawList();
    drawn.AddRectFilled(at, end, ImGui::GetColorU32(ImGuiCol_FrameBg));
    drawn.PushClipRect(at, end, true);
    const ImVec2 extent = ImGui::CalcTextSize(text.data(), text.data() + text.size());
    drawn.AddText(ImVec2(at.x + ImGui::GetStyle().FramePadding.x, at.y + (size.y - extent.y) / 2), Packed(style.color),
                  text.data(), text.data() + text.size());
    drawn.PopClipRect();
    ImGui::Dummy(ImVec2(size.x, size.y));
}

} // namespace engine::Gui
