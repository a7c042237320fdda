#pragma once

#include "tessil/face/FaceAnalysis.h"
#include "tessil/face/Photos.h"
#include "tessil/gl/Pixels.h"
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

inline tessil::RgbImage Photo(const std::string& name) {
    return tessil::DecodePhoto(ReadBytes(SamplePhoto(name))).value();
}

inline const tessil::LandmarkModel& SampleLandmarks() {
    static const auto model = tessil::LandmarkModel::Load(
        (SamplePhoto("").parent_path().parent_path() / "package/streaming/corvanta/fd/").string());
    return *model;
}

/// The photograph's check and, when it passes, its analysis.
inline tessil::FrontResult Front(const tessil::RgbImage& photo) {
    const tessil::GreyImage grey = tessil::ToGrey(photo);
    const tessil::FrontCheck check = tessil::CheckFront(grey);
    if (check.code != tessil::DetectionCode::Ok)
        return {check.code};
    return tessil::AnalyseFront(grey, check.box, SampleLandmarks());
}

/// `image` as a PNG file.
inline void WritePicture(const tessil::RgbImage& image, const std::filesystem::path& file) {
    // A texture's rows count from the bottom.
    tessil::Pixels pixels{{image.width, image.height, tessil::PixelFormat::Rgba32, 1}, {}};
    for (size_t y = image.height; y-- > 0;) {
        for (size_t x = 0; x < image.width; ++x) {
            const uint8_t* p = &image.bytes[(y * image.width + x) * 3];
            pixels.bytes.insert(pixels.bytes.end(), {p[0], p[1], p[2], 255});
        }
    }
    const auto png = tessil::EncodePng(pixels, true);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
}

/// For looking at: `image` as `name`.png in the folder named by CORVANTA_TEST_PICTURES, when that is set.
inline void SavePicture(const tessil::RgbImage& image, const std::string& name) {
    if (const char* folder = std::getenv("CORVANTA_TEST_PICTURES"))
        WritePicture(image, std::filesystem::path(folder) / (name + ".png"));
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
