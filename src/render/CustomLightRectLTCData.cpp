#include "render/CustomLightRectLTCData.h"

#include "engine/graphics/Texture.h"

#include <algorithm>

namespace CustomLightRectLTCData {
namespace {

constexpr int kSize = 64;

struct Entry {
    double xx, zx, xz, zz;
    double magnitude, fresnel;
};

constexpr Entry kTable[] = {
#include "render/RectLightTable.inc"
};
static_assert(std::size(kTable) == std::size_t{kSize} * kSize);

Handle<engine::Texture2D> CreateTexture(Color (*texelOf)(const Entry&)) {
    std::vector<Color> texels(std::size(kTable));
    std::ranges::transform(kTable, texels.begin(), texelOf);
    const auto texture = engine::Create<engine::Texture2D>(kSize, kSize, engine::TextureFormat::RGBAFloat);
    texture->setFilterMode(engine::FilterMode::Bilinear);
    texture->setWrapMode(engine::TextureWrapMode::Clamp);
    texture->SetPixels(texels);
    return texture;
}

} // namespace

Handle<engine::Texture2D> createLTCMapTexture() {
    return CreateTexture([](const Entry& entry) { return Color(entry.xx, entry.zx, entry.xz, entry.zz); });
}

Handle<engine::Texture2D> createLTCAmpTexture() {
    return CreateTexture([](const Entry& entry) { return Color(entry.magnitude, entry.fresnel, 0, 1); });
}

} // namespace CustomLightRectLTCData
