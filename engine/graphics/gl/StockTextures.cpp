/*
 * Hands out small textures of a single colour, made on first request and kept in global state, one
 * slot for each pair of kind and dimension.
 */
#include "engine/graphics/gl/StockTextures.h"

#include "engine/base/Global.h"

namespace engine::gl {
namespace {

constexpr int kSide = 4;
// Indexed by the value of StockTexture, so the order must follow that enum.
constexpr Color kColors[] = {{1, 1, 1, 1}, {0, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 1, 1}};

struct Stock {
    std::array<std::array<Handle<Texture>, 3>, std::size(kColors)> textures;
};

Handle<Texture> Make(const Color& color, TextureDimension dimension) {
    const std::vector<Color> pixels(std::size_t{kSide} * kSide, color);
    if (dimension == TextureDimension::Tex2D) {
        const Handle<Texture2D> flat = Create<Texture2D>(kSide, kSide);
        flat->SetPixels(pixels);
        return flat;
    }
    if (dimension == TextureDimension::Tex3D) {
        const Handle<Texture3D> volume = Create<Texture3D>(kSide, kSide, 1);
        volume->SetPixels(pixels);
        return volume;
    }
    const Handle<Cubemap> cube = Create<Cubemap>(kSide);
    for (int face = 0; face < 6; ++face)
        cube->SetPixels(pixels, face);
    return cube;
}

} // namespace

Handle<Texture> GetStockTexture(StockTexture kind, TextureDimension dimension) {
    // A reference to the slot itself, so that the assignment below fills the cache for later
    // calls.
    Handle<Texture>& texture = Global<Stock>().textures[static_cast<int>(kind)][static_cast<int>(dimension)];
    if (!texture) {
        texture = Make(kColors[static_cast<int>(kind)], dimension);
        texture->setFilterMode(FilterMode::Point);
    }
    // Checked on a cached texture too, not just on a new one.
    if (!texture->IsCreated())
        throw OutOfMemoryError("There is no room for a stock texture.");
    return texture;
}

} // namespace engine::gl
