/*
 * Writes a clip whose frames carry their number as a grey level, ten steps apart, and turns a
 * measured level back into that number.
 */
#include "tests/support/GreyClip.h"

#include "engine/video/VideoWriter.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace test {

void WriteGreyClip(const std::string& path, int frames, int framesPerSecond, std::span<const int> gaps) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    constexpr int kSize = 32;
    engine::video::VideoWriter writer(path, kSize, kSize, framesPerSecond);
    std::vector<std::uint8_t> pixels(kSize * kSize * 4, 255);
    for (int frame = 0; frame < frames; ++frame) {
        if (std::ranges::find(gaps, frame) != gaps.end()) {
            writer.Skip();
            continue;
        }
        // Frame 24 gives 240; from frame 26 on the byte would wrap and repeat earlier greys.
        const auto grey = static_cast<std::uint8_t>(frame * 10);
        for (std::size_t i = 0; i < pixels.size(); i += 4)
            pixels[i] = pixels[i + 1] = pixels[i + 2] = grey;
        writer.Write(pixels);
    }
    writer.Finish();
}

std::int64_t GreyClipFrame(float level) {
    // Rounding absorbs small colour errors: 0.2 is 51, and 5.1 gives frame 5.
    return std::lround(level * 255 / 10);
}

} // namespace test
