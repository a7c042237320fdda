#pragma once

#include "tessil/gl/Pixels.h"

namespace tessil {

/// Whether the bytes start like a PNG or JPEG file.
bool LooksLikeImageFile(ByteView bytes);

/// One Rgba32 level from a PNG or JPEG file; nothing if it is damaged, cut short or too large.
std::optional<Pixels> DecodeImageFile(ByteView file);
/// How many files DecodeImageFile has decoded in this process, so that a pass can be checked to decode what another
/// does.
uint64_t ImageFilesDecoded();

/// A picture as a camera takes it: rows from top to bottom, three bytes a pixel (red, green, blue).
struct RgbImage {
    uint32_t width = 0;
    uint32_t height = 0;
    Bytes bytes;
};

/// A PNG or JPEG file as an RgbImage; nothing if it is damaged, cut short, empty or larger than `maxPixels`, which
/// its header is checked against before anything is allocated. Transparent parts come out black.
std::optional<RgbImage> DecodeRgbImageFile(ByteView file, uint64_t maxPixels);

// Both encode the first level of an Rgba32 picture.

/// Lossless; `fast` gives a larger file sooner.
std::optional<Bytes> EncodePng(const Pixels& pixels, bool fast);
/// Drops the alpha channel. `quality` is 1 to 100.
std::optional<Bytes> EncodeJpeg(const Pixels& pixels, int quality);

} // namespace tessil
