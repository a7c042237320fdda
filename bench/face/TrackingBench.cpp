// Following a face that the tracker has found: one 640 x 640 frame of the sample's camera clip read (landmarks near
// the last face, the head's rotation and the expression weights), turn by turn with decoding that frame from a PNG
// file. Needs the target "sample".

#include "bench/Stopwatch.h"
#include "tessil/face/FaceTracker.h"
#include "tessil/face/Photos.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

fs::path Sample() {
    return fs::canonical("/proc/self/exe").parent_path() / "../../sample";
}

/// The middle square of the camera's front picture, scaled to 640 x 640.
tessil::RgbImage SquareFrame() {
    std::ifstream stream(Sample() / "camera/00-front-0.png", std::ios::binary);
    if (!stream)
        throw std::runtime_error("the camera clip is missing; build the target \"sample\" first");
    const tessil::Bytes file{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    const tessil::RgbImage picture = tessil::DecodePhoto(file).value();
    const uint32_t side = std::min(picture.width, picture.height);
    constexpr uint32_t kSize = 640;
    tessil::RgbImage square{kSize, kSize, tessil::Bytes(size_t{kSize} * kSize * 3)};
    const uint32_t left = (picture.width - side) / 2;
    const uint32_t top = (picture.height - side) / 2;
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
            const size_t from = (size_t{top + y * side / kSize} * picture.width + left + x * side / kSize) * 3;
            std::copy_n(&picture.bytes[from], 3, &square.bytes[(size_t{y} * kSize + x) * 3]);
        }
    }
    return square;
}

tessil::Bytes Png(const tessil::RgbImage& image) {
    tessil::Pixels pixels{{image.width, image.height, tessil::PixelFormat::Rgba32, 1}, {}};
    pixels.bytes.reserve(size_t{image.width} * image.height * 4);
    // A texture's rows count from the bottom.
    for (size_t y = image.height; y-- > 0;) {
        for (size_t x = 0; x < image.width; ++x) {
            const uint8_t* p = &image.bytes[(y * image.width + x) * 3];
            pixels.bytes.insert(pixels.bytes.end(), {p[0], p[1], p[2], 255});
        }
    }
    return tessil::EncodePng(pixels, false).value();
}

void TrackFrame(benchmark::State& state) {
    const auto model = tessil::LandmarkModel::Load((Sample() / "package/streaming/corvanta/fd/").string());
    const tessil::RgbImage frame = SquareFrame();
    const tessil::Bytes file = Png(frame);
    const tessil::GreyImage grey = tessil::ToGrey(frame);
    tessil::FaceTracker tracker(model);
    if (!tracker.Track(grey))
        throw std::runtime_error("the tracker finds no face in the camera's front picture");

    const auto track = [&] { return tracker.Track(grey).value().weights[0]; };
    const auto decode = [&] { return tessil::DecodePhoto(file).value().bytes.size(); };
    CompareProcessorTime(state, track, decode, "tracking/decoding", "decoding ms");
}

BENCHMARK(TrackFrame)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
