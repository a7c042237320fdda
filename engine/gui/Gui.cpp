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

#include <imgui.h>

#include <algorithm>
#include <memory>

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

struct State {
    std::unique_ptr<ImGuiContext, ContextDeleter> context;
    std::vector<Window> windows;
    std::vector<std::uint8_t> fontFile;
    /// Zero-terminated pairs, as the atlas keeps a pointer to them.
    ImVector<ImWchar> glyphRanges;
    Owned<Texture2D> fontTexture;
    Owned<Material> material;
    std::vector<Owned<Mesh>> meshes;
    int triangles = 0;
    bool wasDown = false;
};

State& Ready() {
    State& state = Global<State>();
    if (!state.context) {
        state.context.reset(ImGui::CreateContext());
        ImGui::SetCurrentContext(state.context.get());
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        detail::SetOverlay([] { DrawPass(); });
    }
    ImGui::SetCurrentContext(state.context.get());
    return state;
}

void BuildFontTexture(State& state) {
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    Image image{width, height, {}};
    image.rgba.resize(std::size_t(width) * height * 4);
    // The atlas is top row first, textures bottom row first; the uvs are flipped to match in the shader.
    for (int y = 0; y < height; ++y)
        std::copy_n(pixels + std::size_t(height - 1 - y) * width * 4, width * 4,
                    image.rgba.data() + std::size_t(y) * width * 4);
    state.fontTexture = Create<Texture2D>(image);
    io.Fonts->SetTexID(nullptr);
}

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
    state.material->SetTexture("_MainTex", state.fontTexture);
    state.material->SetVector("_GuiScreen", Vec4(data.DisplaySize.x, data.DisplaySize.y, 0, 0));
    state.triangles = 0;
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
            const ImVec4 clip = commands.CmdBuffer[drawn[sub]].ClipRect;
            // The interface counts rows from the top, the pipeline from the bottom.
            const Graphics::ScissorScope scissor(
                Rect{clip.x, float(screenHeight) - clip.w, clip.z - clip.x, clip.w - clip.y});
            Graphics::DrawMeshNow(mesh, Mat4(1), state.material, 0, sub);
            state.triangles += int(commands.CmdBuffer[drawn[sub]].ElemCount / 3);
        }
    }
}

} // namespace

void DrawPass() {
    State& state = Ready();
    std::erase_if(state.windows, [](const Window& window) { return !window.owner; });
    if (state.windows.empty())
        return;
    if (!state.fontTexture)
        BuildFontTexture(state);
    ImGuiIO& io = ImGui::GetIO();
    const int width = Screen::width(), height = Screen::height();
    io.DisplaySize = ImVec2(float(width), float(height));
    io.DeltaTime = std::max(Time::unscaledDeltaTime(), 1.0f / 1000);
    const std::vector<Touch>& touches = Input::touches();
    if (!touches.empty()) {
        const Touch& touch = touches.front();
        io.MousePos = ImVec2(touch.position.x, float(height) - touch.position.y);
        io.MouseDown[0] = touch.phase != TouchPhase::Ended;
    } else {
        io.MouseDown[0] = false;
    }
    ImGui::NewFrame();
    // A window may add or end windows: walk a copy.
    const std::vector<Window> windows = state.windows;
    for (const Window& window : windows)
        if (window.owner)
            Log::Guard("Gui.Window", window.draw);
    ImGui::Render();
    Render(state, *ImGui::GetDrawData(), height);
}

void AddWindow(const Handle<Object>& owner, std::function<void()> draw) {
    Ready().windows.push_back({owner, std::move(draw)});
}

/// TrueType, OpenType and collections of them; the font reader trusts what it is given.
bool LooksLikeFont(std::span<const std::uint8_t> file) {
    if (file.size() < 12)
        return false;
    const std::string_view tag(reinterpret_cast<const char*>(file.data()), 4);
    return tag == std::string_view("\0\1\0\0", 4) || tag == "true" || tag == "ttcf" || tag == "OTTO";
}

void SetFont(std::vector<std::uint8_t> file, float pixels, std::string_view glyphs) {
    if (!LooksLikeFont(file) || !(pixels > 0))
        throw FormatError("The interface's font cannot be read.");
    State& state = Ready();
    ImGuiIO& io = ImGui::GetIO();
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(io.Fonts->GetGlyphRangesDefault());
    builder.AddText(glyphs.data(), glyphs.data() + glyphs.size());
    state.glyphRanges.clear();
    builder.BuildRanges(&state.glyphRanges);
    state.fontFile = std::move(file);
    io.Fonts->Clear();
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;
    if (!io.Fonts->AddFontFromMemoryTTF(state.fontFile.data(), int(state.fontFile.size()), pixels, &config,
                                        state.glyphRanges.Data) ||
        !io.Fonts->Build()) {
        io.Fonts->Clear();
        throw FormatError("The interface's font cannot be read.");
    }
    BuildFontTexture(state);
}

bool hasFont() {
    const State& state = Global<State>();
    return state.context && state.fontTexture;
}

int lastTriangleCount() {
    return Global<State>().triangles;
}

} // namespace engine::Gui
