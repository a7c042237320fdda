#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace engine {

/// Pixels in main memory: r, g, b, a in a byte each, bottom row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

std::vector<std::uint8_t> EncodePng(const Image& image);
/// Throws when the bytes are not a PNG file or the picture is larger than any texture.
Image DecodePng(std::span<const std::uint8_t> bytes);
/// How many pictures DecodePng has decoded in this process, on any thread.
std::uint64_t PngsDecoded();
/// How many of them it decoded on the main thread, where a frame waits for each.
std::uint64_t PngsDecodedOnMainThread();

} // namespace engine
