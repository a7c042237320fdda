#pragma once

#include "core/Types.h"
#include "engine/graphics/RenderTexture.h"

#include <charconv>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Camera;
class Material;
class Shader;
} // namespace engine

/// What the render steps and the post effects have in common.
namespace RenderSupport {

Handle<Node> FindOrCreateNode(const std::string& name);

/// The camera on `holder`, an inactive node made on first need, with the view of `source`. It shows one layer over
/// what `target` already holds.
engine::Camera& LayerCamera(Owned<Node>& holder, const char* name, const engine::Camera& source, int layer,
                            const engine::RenderTarget& target);

/// Keeps `texture` while it fits the description, and otherwise replaces it. True when it is new.
bool EnsureTexture(Owned<engine::RenderTexture>& texture, const engine::RenderTextureDesc& desc);

/// A material of `shader`, which is first looked up by name when it is none.
Owned<engine::Material> MaterialOf(Handle<engine::Shader>& shader, std::string_view name);

/// Switches a global keyword on until the end of a scope.
class KeywordScope {
public:
    explicit KeywordScope(const char* keyword);
    KeywordScope(const KeywordScope&) = delete;
    KeywordScope& operator=(const KeywordScope&) = delete;
    ~KeywordScope();

private:
    const char* m_keyword;
};

/// The bounds of the active renderers with a mesh on the layers of `mask`, under the active roots that `keepRoot` keeps
/// (all when it is empty).
std::vector<engine::Bounds> RendererBounds(unsigned mask, const std::function<bool(const Node&)>& keepRoot = {});
/// The bounds of the active renderers with a mesh on the layers of `mask` that have a material whose shader has
/// `keyword`: where the global texture that the keyword switches on is read.
std::vector<engine::Bounds> ReaderBounds(unsigned mask, std::string_view keyword);
/// The same for the renderers that have a material with a value for `tag`: what a render that replaces shaders by that
/// tag draws.
std::vector<engine::Bounds> TaggedBounds(unsigned mask, std::string_view tag);

/// The pixels of the camera's view that the boxes cover, grown by `margin` and cut to the view; empty for no box. None
/// when a box reaches behind the camera's near plane, where its picture would wrap around the view.
std::optional<engine::Rect> ScreenRectangle(const engine::Camera& camera, std::span<const engine::Bounds> boxes,
                                            float margin);

/// Turns a stored perspective depth d into the distance 1 / (d * z + w), or its share of `far`, 1 / (d * x + y).
Vec4 ZBufferParams(float near, float far);

/// The whole of `text` as a decimal number, which may have a sign and white space around it.
template <class Number>
std::optional<Number> ParseNumber(std::string_view text) {
    constexpr std::string_view kSpace = " \t\n\v\f\r";
    text.remove_prefix(std::min(text.find_first_not_of(kSpace), text.size()));
    text = text.substr(0, text.find_last_not_of(kSpace) + 1);
    if (text.starts_with('+') && !text.starts_with("+-"))
        text.remove_prefix(1);
    Number number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size() ? std::optional(number) : std::nullopt;
}

/// The "MemoryError" box that quits.
void ShowMemoryError();

} // namespace RenderSupport
