// The native work of a creation from the stand-in photographs, with the landmark model already loaded: both analyses,
// the fit and the face texture, turn by turn with the landmark library's own detection and 68-point fit of the front
// photograph. Needs the target "sample".

#include "bench/HostHeap.h"
#include "bench/Stopwatch.h"
#include "engine/base/NameHash.h"
#include "tessil/api/assets.h"
#include "tessil/api/shaping.h"
#include "tessil/face/FaceAnalysis.h"
#include "tessil/face/FaceFit.h"
#include "tessil/face/FaceTexture.h"
#include "tessil/face/Photos.h"
#include "tessil/io/Stream.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <array>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// With the heap left to itself, each timed creation would take the pages that the one before it let go, where the
// one creation of a host's process faults in every working plane afresh (some 40 ms of the face texture's time).
const int kHostsHeap = UseTheHostsHeap();

fs::path Sample() {
    return fs::canonical("/proc/self/exe").parent_path() / "../../sample";
}

tessil::Bytes ReadSample(const fs::path& file) {
    std::ifstream stream(Sample() / file, std::ios::binary);
    if (!stream)
        throw std::runtime_error("cannot read " + file.string() + "; build the target \"sample\" first");
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

void CreationNativeWork(benchmark::State& state) {
    // The control-vertex shaper keys its offsets by the module's name hash.
    AvatarConfig_Initialize(
        nullptr, 0, [](const char* name) { return engine::NameHash(name); }, 1024, 1024);
    for (const char* archive : {"sa", "gf"}) {
        const auto stream = tessil::New<tessil::Stream>(
            ReadSample(fs::path("package/streaming/corvanta/kolmar/ad") / fmt::format("{}_agl3.bytes", archive)));
        if (!AModules_ResourceManager_AddArchive(archive, stream.get(), false))
            throw std::runtime_error(fmt::format("archive {} does not open", archive));
    }
    const tessil::FaceModel model = tessil::FaceModel::Load();
    const auto landmarks = tessil::LandmarkModel::Load((Sample() / "package/streaming/corvanta/fd/").string());
    const tessil::RgbImage front = tessil::DecodePhoto(ReadSample("photos/front.png")).value();
    const tessil::RgbImage side = tessil::DecodePhoto(ReadSample("photos/side.png")).value();

    // Each step's processor time, summed over the timed turns, to show where a creation's time goes.
    std::array<double, 6> steps{};
    bool timing = false;
    const auto step = [&](size_t at, const auto& call) {
        const std::clock_t start = std::clock();
        auto result = call();
        if (timing)
            steps[at] += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        return result;
    };
    const auto creation = [&] {
        const tessil::GreyImage grey = tessil::ToGrey(front);
        const tessil::FrontCheck check = step(0, [&] { return tessil::CheckFront(grey); });
        const tessil::FrontResult analysed = step(1, [&] { return tessil::AnalyseFront(grey, check.box, *landmarks); });
        const tessil::Mask subject = step(2, [&] { return tessil::Subject(side); });
        if (step(2, [&] { return tessil::CheckSide(side, subject); }) != tessil::DetectionCode::Ok)
            throw std::runtime_error("the side photograph fails its check");
        const tessil::SideResult profile = step(3, [&] { return tessil::AnalyseSide(side, subject, analysed); });
        const tessil::FittedHead fitted = step(4, [&] { return tessil::FitHead(model, analysed, profile); });
        const auto texture = step(5, [&] { return tessil::MakeFaceTexture(front, side, model, fitted); });
        return texture.bytes.size();
    };
    const auto detection = [&] {
        const tessil::GreyImage grey = tessil::ToGrey(front);
        return landmarks->Locate(grey, tessil::DetectFaces(grey).at(0))[30].x;
    };
    creation();
    detection();
    timing = true;
    CompareProcessorTime(state, creation, detection, "creation/detection", "detection ms");
    const char* const kSteps[] = {"front check ms", "front analysis ms", "side check ms", "side analysis ms",
                                  "fit ms",         "face texture ms"};
    for (size_t at = 0; at < steps.size(); ++at)
        state.counters[kSteps[at]] = 1000 * steps[at] / static_cast<double>(state.iterations());
    AModules_ResourceManager_RemoveArchive("sa");
    AModules_ResourceManager_RemoveArchive("gf");
}

BENCHMARK(CreationNativeWork)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
