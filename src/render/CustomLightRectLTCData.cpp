/*
 * Flattens a table of 64 x 64 entries into two arrays at compile time and fills float textures
 * from them on request. Texel k takes its values from index 4 * k on, so arrays and textures share
 * one order.
 */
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
// 4096 entries of four values fill the 16384 places of each array exactly.
static_assert(std::size(kTable) == std::size_t{kSize} * kSize);

template <class Pick>
constexpr std::array<double, std::size(kTable) * 4> Flattened(Pick pick) {
    std::array<double, std::size(kTable) * 4> values{};
    for (std::size_t k = 0; k < std::size(kTable); ++k) {
        const std::array<double, 4> entry = pick(kTable[k]);
        // Entry 65, the second of the second row, fills places 260 to 263.
        std::copy(entry.begin(), entry.end(), values.begin() + static_cast<std::ptrdiff_t>(4 * k));
    }
    return values;
}

Handle<engine::Texture2D> CreateTexture(Color (*texelOf)(std::size_t k)) {
    std::vector<Color> texels(std::size(kTable));
    for (std::size_t k = 0; k < texels.size(); ++k)
        texels[k] = texelOf(k);
    const auto texture = engine::Create<engine::Texture2D>(kSize, kSize, engine::TextureFormat::RGBAFloat);
    texture->setFilterMode(engine::FilterMode::Bilinear);
    // Clamping keeps the bilinear filter from mixing opposite edges of the table.
    texture->setWrapMode(engine::TextureWrapMode::Clamp);
    texture->SetPixels(texels);
    return texture;
}

} // namespace

// The order decides the channels: xx goes to red, zx to green, xz to blue and zz to alpha.
constexpr std::array<double, 16384> LTC_Mat = Flattened([](const Entry& entry) {
    return std::array{entry.xx, entry.zx, entry.xz, entry.zz};
});
constexpr std::array<double, 16384> LTC_Amp = Flattened([](const Entry& entry) {
    return std::array{entry.magnitude, entry.fresnel, 0.0, 0.0};
});

Handle<engine::Texture2D> createLTCMapTexture() {
    return CreateTexture([](std::size_t k) {
        return Color(LTC_Mat.at(4 * k), LTC_Mat.at(4 * k + 1), LTC_Mat.at(4 * k + 2), LTC_Mat.at(4 * k + 3));
    });
}

Handle<engine::Texture2D> createLTCAmpTexture() {
    // Alpha is 1 here, where the array holds 0.
    return CreateTexture([](std::size_t k) { return Color(LTC_Amp.at(4 * k), LTC_Amp.at(4 * k + 1), 0, 1); });
}

} // namespace CustomLightRectLTCData
