#include "tessil/gl/Pixels.h"

#include <algorithm>
#include <array>
#include <bit>

namespace tessil {
namespace {

using Rgba = std::array<uint8_t, 4>;
/// Row by row. Formats without compression have blocks of one pixel.
using Block = std::array<Rgba, 16>;

uint64_t LittleEndian(const uint8_t* bytes, int count) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value |= uint64_t{bytes[i]} << (8 * i);
    return value;
}

Rgba FromRgb565(uint64_t colour) {
    const auto widen = [](uint64_t value, int bits) {
        return static_cast<uint8_t>(value << (8 - bits) | value >> (2 * bits - 8));
    };
    return {widen(colour >> 11, 5), widen(colour >> 5 & 63, 6), widen(colour & 31, 5), 255};
}

uint8_t Mix(uint8_t from, uint8_t to, size_t step, size_t steps) {
    return static_cast<uint8_t>((from * (steps - step) + to * step + steps / 2) / steps);
}

void DecodeDxtColours(const uint8_t* source, bool allowThreeColours, Block& block) {
    const uint64_t first = LittleEndian(source, 2);
    const uint64_t second = LittleEndian(source + 2, 2);
    std::array<Rgba, 4> palette{FromRgb565(first), FromRgb565(second), Rgba{0, 0, 0, 255}, Rgba{0, 0, 0, 255}};
    const size_t steps = allowThreeColours && first <= second ? 2 : 3;
    for (size_t step = 1; step < steps; ++step) {
        for (size_t c = 0; c < 3; ++c)
            palette[1 + step][c] = Mix(palette[0][c], palette[1][c], step, steps);
    }
    const uint64_t indices = LittleEndian(source + 4, 4);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = palette[indices >> (2 * i) & 3];
}

void DecodeDxt1(const uint8_t* source, Block& block) {
    DecodeDxtColours(source, true, block);
}

void DecodeDxt5(const uint8_t* source, Block& block) {
    DecodeDxtColours(source + 8, false, block);
    std::array<uint8_t, 8> palette{source[0], source[1], 0, 0, 0, 0, 0, 255};
    const size_t steps = source[0] > source[1] ? 7 : 5;
    for (size_t step = 1; step < steps; ++step)
        palette[1 + step] = Mix(source[0], source[1], step, steps);
    const uint64_t indices = LittleEndian(source + 2, 6);
    for (size_t i = 0; i < block.size(); ++i)
        block[i][3] = palette[indices >> (3 * i) & 7];
}

struct FormatTraits {
    PixelFormat format;
    size_t blockSide;
    size_t blockBytes;
    void (*decode)(const uint8_t* source, Block& block);
};

constexpr std::array<FormatTraits, 7> kFormats{{
    {PixelFormat::Rgb24, 1, 3,
     [](const uint8_t* s, Block& b) {
         b[0] = {s[0], s[1], s[2], 255};
     }},
    {PixelFormat::Rgba32, 1, 4, nullptr},
    {PixelFormat::Argb32, 1, 4,
     [](const uint8_t* s, Block& b) {
         b[0] = {s[1], s[2], s[3], s[0]};
     }},
    {PixelFormat::Dxt1, 4, 8, DecodeDxt1},
    {PixelFormat::Dxt5, 4, 16, DecodeDxt5},
    {PixelFormat::Etc2Rgb, 4, 8, nullptr},
    {PixelFormat::Etc2Rgba8, 4, 16, nullptr},
}};

const FormatTraits* FindTraits(PixelFormat format) {
    const auto* found = std::ranges::find(kFormats, format, &FormatTraits::format);
    return found == kFormats.end() ? nullptr : found;
}

void DecodeLevel(const FormatTraits& traits, const TextureShape& level, const uint8_t* source, uint8_t* target) {
    const size_t side = traits.blockSide;
    Block block{};
    for (size_t y = 0; y < level.height; y += side) {
        for (size_t x = 0; x < level.width; x += side, source += traits.blockBytes) {
            traits.decode(source, block);
            for (size_t row = 0; row < std::min(side, level.height - y); ++row) {
                for (size_t column = 0; column < std::min(side, level.width - x); ++column) {
                    std::ranges::copy(block[row * side + column], target + 4 * ((y + row) * level.width + x + column));
                }
            }
        }
    }
}

void HalveLevel(const TextureShape& level, const uint8_t* source, uint8_t* target) {
    const TextureShape half = level.Level(1);
    const size_t right = level.width > 1 ? 4 : 0;
    const size_t up = level.height > 1 ? size_t{4} * level.width : 0;
    for (size_t y = 0; y < half.height; ++y) {
        for (size_t x = 0; x < half.width; ++x) {
            const uint8_t* corner = source + 2 * (y * up + x * right);
            for (size_t c = 0; c < 4; ++c) {
                const int sum = corner[c] + corner[right + c] + corner[up + c] + corner[up + right + c];
                *target++ = static_cast<uint8_t>((sum + 2) / 4);
            }
        }
    }
}

} // namespace

bool TextureShape::isValid() const {
    return FindTraits(format) && std::min(width, height) > 0 && std::max(width, height) <= kMaxTextureSize &&
           mipCount > 0 && mipCount <= FullMipCount(width, height);
}

bool TextureShape::isBlockCompressed() const {
    const FormatTraits* traits = FindTraits(format);
    return traits && traits->blockSide > 1;
}

TextureShape TextureShape::Level(uint32_t level) const {
    return {std::max(width >> level, 1U), std::max(height >> level, 1U), format, 1};
}

size_t TextureShape::byteSize() const {
    const FormatTraits* traits = FindTraits(format);
    if (!traits)
        return 0;
    const auto blocks = [traits](size_t pixels) { return (pixels + traits->blockSide - 1) / traits->blockSide; };
    size_t size = 0;
    for (uint32_t i = 0; i < mipCount; ++i)
        size += blocks(Level(i).width) * blocks(Level(i).height) * traits->blockBytes;
    return size;
}

uint32_t FullMipCount(uint32_t width, uint32_t height) {
    return static_cast<uint32_t>(std::bit_width(std::max(width, height)));
}

std::optional<Pixels> ToRgba32(Pixels pixels) {
    if (pixels.shape.format == PixelFormat::Rgba32)
        return pixels;
    const FormatTraits* traits = FindTraits(pixels.shape.format);
    if (!traits || !traits->decode)
        return std::nullopt;

    Pixels result{pixels.shape, {}};
    result.shape.format = PixelFormat::Rgba32;
    result.bytes.resize(result.shape.byteSize());
    const uint8_t* source = pixels.bytes.data();
    uint8_t* target = result.bytes.data();
    for (uint32_t i = 0; i < pixels.shape.mipCount; ++i) {
        DecodeLevel(*traits, pixels.shape.Level(i), source, target);
        source += pixels.shape.Level(i).byteSize();
        target += result.shape.Level(i).byteSize();
    }
    return result;
}

void ExtendMipChain(Pixels& pixels, uint32_t mipCount) {
    TextureShape& shape = pixels.shape;
    const uint32_t levels = std::min(mipCount, FullMipCount(shape.width, shape.height));
    if (shape.mipCount >= levels)
        return;
    // Room for the whole chain at once: growing level by level would double the buffer, to 8 MB for 5.3 of a
    // 1024 x 1024 texture, and hold both copies while it grows.
    TextureShape whole = shape;
    whole.mipCount = levels;
    pixels.bytes.reserve(whole.byteSize());
    while (shape.mipCount < levels) {
        const TextureShape last = shape.Level(shape.mipCount - 1);
        const size_t end = shape.byteSize();
        ++shape.mipCount;
        pixels.bytes.resize(shape.byteSize());
        HalveLevel(last, &pixels.bytes[end - last.byteSize()], &pixels.bytes[end]);
    }
}

} // namespace tessil
