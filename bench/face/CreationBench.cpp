// The native work of a creation from the stand-in photographs, with the landmark model already loaded: both analyses,
// the fit and the face texture, turn by turn with the landmark library's own detection and 68-point fit of the front
// photograph. Needs the target "sample".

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

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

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

    const auto creation = [&] {
        const tessil::GreyImage grey = tessil::ToGrey(front);
        const tessil::FrontCheck check = tessil::CheckFront(grey);
        const tessil::FrontResult analysed = tessil::AnalyseFront(grey, check.box, *landmarks);
        if (tessil::CheckSide(side) != tessil::DetectionCode::Ok)
            throw std::runtime_error("the side photograph fails its check");
        const tessil::SideResult profile = tessil::AnalyseSide(side, analysed);
        const tessil::FittedHead fitted = tessil::FitHead(model, analysed, profile);
        return tessil::MakeFaceTexture(front, side, model, fitted).bytes.size();
    };
    const auto detection = [&] {
        const tessil::GreyImage grey = tessil::ToGrey(front);
        return landmarks->Locate(grey, tessil::DetectFaces(grey).at(0))[30].x;
    };
    creation();
    detection();
    CompareProcessorTime(state, creation, detection, "creation/detection", "detection ms");
    AModules_ResourceManager_RemoveArchive("sa");
    AModules_ResourceManager_RemoveArchive("gf");
}

BENCHMARK(CreationNativeWork)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
