/*
 * Answers questions about pixel formats from one constant table, which pairs each format with its
 * OpenGL formats, its byte count and, for some, an extension. Lookups go through gl::InfoOf, which
 * throws for a code without a row, so IsCompressed and ImageSize throw for it too. A new format
 * works here only once it has a row.
 */
#include "engine/graphics/TextureFormat.h"

#include "engine/base/Error.h"
#include "engine/graphics/gl/Formats.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>

namespace engine {
namespace {

constexpr GLenum kGlDxt1 = 0x83F0;
constexpr GLenum kGlDxt5 = 0x83F3;
constexpr const char* kS3tc = "GL_EXT_texture_compression_s3tc";

// The number is the bytes of a pixel or, where the channels are GL_NONE, of a block of 4 x 4
// pixels.
constexpr auto kFormats = std::to_array<gl::FormatInfo>({
    {TextureFormat::RGB24, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 3},
    {TextureFormat::RGBA32, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4},
    {TextureFormat::ARGB32, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4},
    {TextureFormat::DXT1, kGlDxt1, GL_NONE, GL_NONE, 8, kS3tc},
    {TextureFormat::DXT5, kGlDxt5, GL_NONE, GL_NONE, 16, kS3tc},
    {TextureFormat::ETC2_RGB, GL_COMPRESSED_RGB8_ETC2, GL_NONE, GL_NONE, 8},
    {TextureFormat::ETC2_RGBA8, GL_COMPRESSED_RGBA8_ETC2_EAC, GL_NONE, GL_NONE, 16},
    {TextureFormat::R8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1},
    {TextureFormat::RFloat, GL_R32F, GL_RED, GL_FLOAT, 4},
    {TextureFormat::RGBAHalf, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8},
    {TextureFormat::RGBAFloat, GL_RGBA32F, GL_RGBA, GL_FLOAT, 16},
});

} // namespace

const gl::FormatInfo& gl::InfoOf(TextureFormat format) {
    const auto info = std::ranges::find(kFormats, format, &FormatInfo::format);
    if (info == kFormats.end())
        throw ArgumentError(fmt::format("{} is not a texture format.", static_cast<std::uint32_t>(format)));
    return *info;
}

std::span<const TextureFormat> AllTextureFormats() {
    static constexpr auto kCodes = [] {
        std::array<TextureFormat, kFormats.size()> codes{};
        std::ranges::transform(kFormats, codes.begin(), &gl::FormatInfo::format);
        return codes;
    }();
    return kCodes;
}

bool IsCompressed(TextureFormat format) {
    return gl::InfoOf(format).channels == GL_NONE;
}

std::size_t ImageSize(TextureFormat format, int width, int height) {
    const std::size_t side = IsCompressed(format) ? 4 : 1;
    // Each side is rounded up to whole blocks: DXT1 at 5 x 5 has (5 + 3) / 4 = 2 blocks each way,
    // so 2 * 2 * 8 = 32 bytes.
    return (width + side - 1) / side * ((height + side - 1) / side) * gl::InfoOf(format).bytes;
}

int FullMipCount(int width, int height) {
    // Halving 5 x 3 gives longer sides of 5, 2 and 1, and the bit width of 5 is 3. A size of 0
    // counts as 1.
    return static_cast<int>(std::bit_width(static_cast<unsigned>(std::max({width, height, 1}))));
}

} // namespace engine
