#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace test {

/// Writes a clip of 32 x 32 pictures in which frame i is the grey of GreyClipLevel(i), so that a shown frame can be
/// told from its colour. `frames` is at most 25. The frames in `gaps` are left out, so that their times hold no
/// picture.
void WriteGreyClip(const std::string& path, int frames, int framesPerSecond, std::span<const int> gaps = {});

/// Frame i's grey, from 0 to 1.
inline float GreyClipLevel(std::int64_t frame) {
    return static_cast<float>(frame) * 10 / 255;
}
/// The frame whose grey is nearest to `level`.
std::int64_t GreyClipFrame(float level);

} // namespace test
