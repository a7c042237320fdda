#pragma once

#include "tessil/texture/ImageFile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace test {

/// The sample's stand-in photographs, by file name.
inline std::filesystem::path SamplePhoto(const std::string& name) {
    const std::filesystem::path build = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
    return build.parent_path() / "sample/photos" / name;
}

inline tessil::Bytes ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + path.string() + "; build the target \"sample\" first");
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

/// The picture's pixel nearest to (x, y); beyond its edges, the nearest edge pixel, which carries the backdrop on.
inline const uint8_t* PixelAt(const tessil::RgbImage& image, double x, double y) {
    const auto column = std::clamp(static_cast<long>(std::floor(x)), 0L, static_cast<long>(image.width) - 1);
    const auto row = std::clamp(static_cast<long>(std::floor(y)), 0L, static_cast<long>(image.height) - 1);
    return &image.bytes[(static_cast<size_t>(row) * image.width + static_cast<size_t>(column)) * 3];
}

/// A picture of `width` x `height` whose pixel (x, y) is `source`'s at `from(x, y)`.
template <class Map>
tessil::RgbImage Resampled(const tessil::RgbImage& source, uint32_t width, uint32_t height, Map from) {
    tessil::RgbImage image{width, height, tessil::Bytes(size_t{width} * height * 3)};
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const auto [sourceX, sourceY] = from(x + 0.5, y + 0.5);
            const uint8_t* rgb = PixelAt(source, sourceX, sourceY);
            std::copy(rgb, rgb + 3, &image.bytes[(size_t{y} * width + x) * 3]);
        }
    }
    return image;
}

/// Two copies of `image` at half its size, side by side, in a picture as wide as it and half as high.
inline tessil::RgbImage TwoOf(const tessil::RgbImage& image) {
    return Resampled(image, image.width, image.height / 2, [&](double x, double y) {
        const double half = image.width / 2.0;
        return std::pair{2 * (x < half ? x : x - half), 2 * y};
    });
}

} // namespace test
