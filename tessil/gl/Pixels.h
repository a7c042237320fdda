#pragma once

#include "tessil/io/Storage.h"

#include <optional>

namespace tessil {

/// Numbered as the engine numbers its texture formats.
enum class PixelFormat : uint32_t {
    Unknown = 0,
    Rgb24 = 3,
    Rgba32 = 4,
    Argb32 = 5,
    Dxt1 = 10,
    Dxt5 = 12,
    Etc2Rgb = 45,
    Etc2Rgba8 = 47,
};

/// Pictures come from the network; a larger one is refused before anything is allocated for it.
inline constexpr uint32_t kMaxTextureSize = 8192;

struct TextureShape {
    uint32_t width = 0;
    uint32_t height = 0;
    PixelFormat format = PixelFormat::Rgba32;
    uint32_t mipCount = 1;

    /// A known format, a size within limits, and no more levels than the size allows.
    bool isValid() const;
    bool isBlockCompressed() const;
    /// One level of this shape, on its own.
    TextureShape Level(uint32_t level) const;
    /// Of all levels together. The shape must be valid.
    size_t byteSize() const;

    bool operator==(const TextureShape&) const = default;
};

/// Levels from the largest to the smallest, each with its bottom row first and no padding.
struct Pixels {
    TextureShape shape;
    Bytes bytes;
};

uint32_t FullMipCount(uint32_t width, uint32_t height);

/// The same picture with all its levels as Rgba32. Nothing for ETC2, which every GPU that we run on
/// decodes itself. `pixels.bytes` must cover the shape.
std::optional<Pixels> ToRgba32(Pixels pixels);

/// Adds box-filtered levels to an Rgba32 picture until it has `mipCount` or reaches 1 x 1.
void ExtendMipChain(Pixels& pixels, uint32_t mipCount);

} // namespace tessil
