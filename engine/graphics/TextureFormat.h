#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace engine {

/// Pixel formats. The codes are stored in files. Rows run from the bottom up and are not padded.
enum class TextureFormat : std::uint32_t {
    RGB24 = 3,
    RGBA32 = 4,
    ARGB32 = 5, ///< Bytes in the order a, r, g, b; on the GPU it is the same as RGBA32.
    DXT1 = 10,
    DXT5 = 12,
    ETC2_RGB = 45,
    ETC2_RGBA8 = 47,
    R8 = 100,
    RFloat = 101,
    RGBAHalf = 102,
    RGBAFloat = 103,
};

std::span<const TextureFormat> AllTextureFormats();
bool IsCompressed(TextureFormat format);
/// The bytes of one image. Throws for a code that is not a format.
std::size_t ImageSize(TextureFormat format, int width, int height);
/// The number of levels from this size down to one pixel.
int FullMipCount(int width, int height);

} // namespace engine
