// The whole module at 720 x 1280, showing the sample's avatars from the local server. Needs the target "sample".

#include "app/AvatarScene.h"
#include "avatar/AvatarEx.h"
#include "avatar/TestFaceMotion.h"
#include "avatar/parts/AvatarHeadPart.h"
#include "avatar/strand/HairSimEffectiveTransmittanceComputer.h"
#include "avatar/strand/HairSimManager.h"
#include "avatar/strand/HairSimObject.h"
#include "bench/HostHeap.h"
#include "bench/ImageWatch.h"
#include "bench/PlainCamera.h"
#include "bench/PlainLoad.h"
#include "bench/SampleFolder.h"
#include "bench/Stopwatch.h"
#include "core/Json.h"
#include "document/AvatarData.h"
#include "document/entities/IDParameterTable.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "engine/base/Object.h"
#include "engine/base/ThreadPool.h"
#include "engine/base/Time.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/gui/Gui.h"
#include "engine/platform/Resources.h"
#include "engine/scene/Node.h"
#include "render/CustomLightGIRuntimeLPVGenerator.h"
#include "render/CustomLightSSSRuntimeGenerator.h"
#include "render/CustomLightScreenFakeReflectionGenerator.h"
#include "render/CustomLightScreenPassGenerator.h"
#include "render/CustomLightScreenShadowGenerator.h"
#include "render/CustomLightScreenVolumeLightGenerator.h"
#include "render/CustomLightShadowMapGenerator.h"
#include "render/PlatformRenderDriver.h"
#include "render/RenderLayers.h"
#include "render/ScreenPostprocess.h"
#include "shaping/AvatarFaceShape.h"
#include "shaping/PiFuEditor.h"
#include "states/MedicalBeautyState.h"
#include "states/ViewController.h"
#include "states/video/ShadowVideoScene.h"
#include "tessil/api/core.h"
#include "tessil/api/face.h"
#include "tessil/api/face_motion.h"
#include "tessil/api/texture.h"
#include "tessil/api/wardrobe.h"
#include "tools/avatar-scene/ViewerScene.h"
#include "tools/scene/SampleScene.h"
#include "ui/WindowManager.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/ECAvatarManager.h"
#include "wardrobe/ECHelper.h"
#include "wardrobe/ECWearableEdit.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <ctime>
#include <fstream>
#include <numeric>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr int kCrowd = 8;
const int kTurns = TurnsOf(20);

const int kHostsHeap = UseTheHostsHeap();

/// The sample server's data with "twin-1" to "twin-7", copies of "avatar-1", and room for the module's own files.
struct Scratch : SampleScratch {
    Scratch() : SampleScratch(SampleFolder() / "server", "avatar-bench") {
        for (int twin = 1; twin < kCrowd; ++twin)
            fs::copy(server() / "avatars/avatar-1.pb", server() / fmt::format("avatars/twin-{}.pb", twin));
    }
};

/// A host that has "avatar-1", or another, on screen, over its own copy of the sample server's data.
class BenchScene : private Scratch, public SampleScene {
public:
    explicit BenchScene(const std::string& avatarId = "avatar-1", bool effects = true)
        : SampleScene({.package = SampleFolder() / "package",
                       .serverData = server(),
                       .moduleData = data(),
                       .avatarId = avatarId,
                       .effects = effects}) {}
};

/// As Scratch, with a copy of the package too, so that the files that the module reads are told apart from those
/// that other processes read from the same sample.
struct LoadScratch : Scratch {
    LoadScratch() { fs::copy(SampleFolder() / "package", package(), fs::copy_options::recursive); }
    fs::path package() const { return root / "package"; }
    std::array<fs::path, 3> folders() const { return {package(), server(), data()}; }
};

/// A host that has "avatar-1" on screen, over its own copy of the package and the server's data.
class LoadScene : public LoadScratch, public SampleScene {
public:
    LoadScene() : SampleScene({.package = package(), .serverData = server(), .moduleData = data()}) {}
};

double MainThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

/// Runs frames, as SampleScene::Ask runs them while it waits, until the work that the module has begun on the
/// engine's workers and on the native library's threads has ended and the answers to it are delivered, so that a
/// window ends where all the work that its step began has ended, as the plain pass's ends with its decodes.
void SettleWork(SampleScene& scene) {
    PlatformRenderDriver::instance()->setPauseRender(true);
    for (int frame = 0;; ++frame) {
        const bool pool = engine::ThreadPool::WaitIdle();
        const bool native = TessilEnvironment_WaitIdle();
        if (!pool && !native)
            break;
        if (frame == 600)
            throw std::runtime_error("The module's workers never settled");
        scene.Frame();
    }
    PlatformRenderDriver::instance()->setPauseRender(false);
}

/// The plain pass of what `step` reads, found while it runs once: the files that it reads, as the server in this
/// process reads them to answer and as the module reads its own, and each of the distinct images that the module began
/// to decode from them while it ran, on any thread, once. `step` ends when all it began has ended (SettleWork), so
/// that every image it began is decoded within it.
PlainLoad PlainPassOf(benchmark::State& state, const LoadScene& scene, const Action& step) {
    ReadWatch watch(scene.folders());
    const auto decodedSoFar = [] { return RenderSystem_GetImageFilesDecoded() + engine::PngsDecoded(); };
    const std::uint64_t decodedBefore = decodedSoFar();
    const std::uint64_t onMainBefore = engine::PngsDecodedOnMainThread();
    std::vector<SeenImage> seen;
    {
        const ImageWatch images;
        step();
        seen = images.Seen();
    }
    const std::uint64_t moduleDecoded = decodedSoFar() - decodedBefore;
    std::vector<ImageDigest> distinct;
    for (const SeenImage& image : seen) {
        if (std::ranges::find(distinct, image.digest) == distinct.end())
            distinct.push_back(image.digest);
    }
    PlainLoad plain(watch.Reads(), scene.folders());
    state.counters["images found"] = static_cast<double>(plain.images());
    state.counters["images the module decoded"] = static_cast<double>(moduleDecoded);
    state.counters["images the module began"] = static_cast<double>(seen.size());
    state.counters["distinct images the module began"] = static_cast<double>(distinct.size());
    state.counters["images the module began on the main thread"] =
        static_cast<double>(std::ranges::count_if(seen, &SeenImage::onMainThread));
    state.counters["PNGs the engine decoded on the main thread"] =
        static_cast<double>(engine::PngsDecodedOnMainThread() - onMainBefore);
    state.counters["images not in the files read"] = static_cast<double>(plain.KeepImages(seen));
    if (plain.images() != distinct.size())
        throw std::logic_error(
            fmt::format("The plain pass decodes {} images for {} distinct ones", plain.images(), distinct.size()));
    return plain;
}

/// The plain pass's time, after whatever work the module has left on its threads and the native library's.
glm::dvec2 PlainPassSeconds(const PlainLoad& plain) {
    engine::ThreadPool::WaitIdle();
    TessilEnvironment_WaitIdle();
    std::size_t decoded = 0;
    const glm::dvec2 seconds = DrawingSeconds([&] { decoded = plain(); });
    if (decoded != plain.images())
        throw std::runtime_error(fmt::format("The plain pass decoded {} of its {} images", decoded, plain.images()));
    return seconds;
}

void CountPlainPass(benchmark::State& state, const PlainLoad& plain) {
    state.counters["files"] = static_cast<double>(plain.files());
    state.counters["MB"] = static_cast<double>(plain.bytes()) / (1 << 20);
    state.counters["images"] = static_cast<double>(plain.images());
}

using Rival = std::function<glm::dvec2()>;

/// Times rivals turn by turn, after one turn that compiles their shaders, and reports the first against each of the
/// others, by their names, and the processor time of a turn of each: a change that the rivals share, such as fewer
/// triangles, shows only there.
void Compare(benchmark::State& state, const Rival& first, const std::vector<std::pair<std::string, Rival>>& others) {
    first();
    for (const auto& [name, other] : others)
        other();
    glm::dvec2 firstTotal(0);
    std::vector<glm::dvec2> otherTotals(others.size(), glm::dvec2(0));
    for ([[maybe_unused]] const auto turn : state) {
        const glm::dvec2 seconds = first();
        state.SetIterationTime(seconds.x);
        firstTotal += seconds;
        for (std::size_t other = 0; other < others.size(); ++other)
            otherTotals[other] += others[other].second();
    }
    const double turns = static_cast<double>(state.iterations());
    state.counters["ms (processor)"] = 1e3 * firstTotal.y / turns;
    for (std::size_t other = 0; other < others.size(); ++other) {
        const std::string& name = others[other].first;
        state.counters[name] = firstTotal.x / otherTotals[other].x;
        state.counters[name + " (processor)"] = firstTotal.y / otherTotals[other].y;
        state.counters[name + " ms (processor)"] = 1e3 * otherTotals[other].y / turns;
    }
}

void Compare(benchmark::State& state, const std::string& name, const Rival& first, const Rival& second) {
    Compare(state, first, {{name, second}});
}

/// As Compare, for work long and rare enough that a busy machine moves a sum of its turns: the ratios of the medians of
/// the turns, as the frames give theirs, with those of the minima and of the sums beside them.
void CompareMedians(benchmark::State& state, const std::string& name, const Rival& first, const Rival& second) {
    first();
    second();
    TurnByTurn processor(1);
    TurnByTurn clock(1);
    glm::dvec2 firstTotal(0);
    glm::dvec2 secondTotal(0);
    for ([[maybe_unused]] const auto turn : state) {
        const glm::dvec2 seconds = first();
        state.SetIterationTime(seconds.x);
        clock.AddRival(seconds.x);
        processor.AddRival(seconds.y);
        firstTotal += seconds;
        const glm::dvec2 other = second();
        clock.AddYardstick(0, other.x);
        processor.AddYardstick(0, other.y);
        secondTotal += other;
    }
    state.counters["ms (processor)"] = 1e3 * processor.RivalMedian();
    state.counters[name] = clock.MedianRatio(0);
    state.counters[name + " (processor)"] = processor.MedianRatio(0);
    state.counters[name + " (processor, minima)"] = processor.MinimumRatio(0);
    state.counters[name + " (processor, sums)"] = firstTotal.y / secondTotal.y;
    state.counters[name + " ms (processor)"] = 1e3 * processor.YardstickMedian(0);
}

/// A plain camera over every layer that the avatar's parts lie on: the hair, which the frame draws in a pass of its
/// own, and the skin, which the scattering pass reads, besides the rest.
Handle<engine::Camera> AddAvatarPlainCamera(PlainLook look) {
    const Handle<engine::Camera> camera = AddPlainCamera(*engine::Camera::main(), look);
    camera->setCullingMask(RenderLayers::Mask(RenderLayers::kDefault) |
                           RenderLayers::Mask(RenderLayers::kOrderIndependent) |
                           RenderLayers::Mask(RenderLayers::kSubsurface));
    return camera;
}

/// A frame against the least that draws the same triangles: once each in one pass, unlit, textured or in one colour.
/// The three alternate turn by turn, and the figures are ratios of the medians of many turns, in the processor time
/// of the whole process, which holds the software driver's rasteriser and compute threads; those of the minima and of
/// the clock's medians stand beside them. With `effects`, the scene carries the render effects that the package names.
void Frame(benchmark::State& state, bool effects) {
    BenchScene scene("avatar-1", effects);
    for (const char* scenery : {"SceneBackground", "StudioFloor"})
        Node::FindInScene(scenery)->setLayer(1);
    std::vector<std::pair<std::string, Handle<engine::Camera>>> plain;
    for (const auto& [name, look] : {std::pair("frame/plain", PlainLook::Textured), {"frame/flat", PlainLook::Flat}}) {
        const Handle<engine::Camera> camera = AddAvatarPlainCamera(look);
        plain.emplace_back(name, camera);
        state.counters[fmt::format("{} draws", name)] = static_cast<double>(DrawCallsOf([&] { camera->Render(); }));
    }
    const auto frame = [&] { return DrawingSeconds([&] { scene.Frame(); }); };
    // A turn that compiles what the rest draws with.
    frame();
    for (const auto& [name, camera] : plain)
        DrawingSeconds([&] { camera->Render(); });
    TurnByTurn processor(plain.size());
    TurnByTurn clock(plain.size());
    for ([[maybe_unused]] const auto turn : state) {
        const glm::dvec2 seconds = frame();
        state.SetIterationTime(seconds.x);
        clock.AddRival(seconds.x);
        processor.AddRival(seconds.y);
        for (std::size_t yardstick = 0; yardstick < plain.size(); ++yardstick) {
            const glm::dvec2 plainSeconds = DrawingSeconds([&] { plain[yardstick].second->Render(); });
            clock.AddYardstick(yardstick, plainSeconds.x);
            processor.AddYardstick(yardstick, plainSeconds.y);
        }
    }
    state.counters["ms (processor)"] = 1e3 * processor.RivalMedian();
    for (std::size_t yardstick = 0; yardstick < plain.size(); ++yardstick) {
        const std::string& name = plain[yardstick].first;
        state.counters[name + " (processor)"] = processor.MedianRatio(yardstick);
        state.counters[name + " (processor, minima)"] = processor.MinimumRatio(yardstick);
        state.counters[name] = clock.MedianRatio(yardstick);
        state.counters[name + " ms (processor)"] = 1e3 * processor.YardstickMedian(yardstick);
    }
}

/// Eight avatars against one, turn by turn, as ratios of the medians of the turns. The twins stand across the whole
/// view, as large as the one avatar.
void Crowd(benchmark::State& state, bool effects) {
    BenchScene scene("avatar-1", effects);
    for (int twin = 1; twin < kCrowd; ++twin)
        scene.Load(fmt::format("twin-{}", twin));
    const auto frame = [&](bool crowded) {
        for (int twin = 1; twin < kCrowd; ++twin)
            scene.Place(fmt::format("twin-{}", twin), 0.12f * static_cast<float>(twin - 4) + 0.06f, crowded);
        DrawingSeconds([&] { scene.Frame(); });
        return DrawingSeconds([&] { scene.Frame(); });
    };
    // A turn that compiles what the rest draws with.
    frame(true);
    frame(false);
    TurnByTurn processor(1);
    TurnByTurn clock(1);
    for ([[maybe_unused]] const auto turn : state) {
        const glm::dvec2 eight = frame(true);
        state.SetIterationTime(eight.x);
        clock.AddRival(eight.x);
        processor.AddRival(eight.y);
        const glm::dvec2 one = frame(false);
        clock.AddYardstick(0, one.x);
        processor.AddYardstick(0, one.y);
    }
    state.counters["ms (processor)"] = 1e3 * processor.RivalMedian();
    state.counters["one ms (processor)"] = 1e3 * processor.YardstickMedian(0);
    state.counters["eight/one"] = clock.MedianRatio(0);
    state.counters["eight/one (processor)"] = processor.MedianRatio(0);
    state.counters["eight/one (processor, minima)"] = processor.MinimumRatio(0);
    state.counters["each more/one"] = (clock.MedianRatio(0) - 1) / (kCrowd - 1);
    state.counters["each more/one (processor)"] = (processor.MedianRatio(0) - 1) / (kCrowd - 1);
    // A frame with nobody on screen: what a frame of one has that more avatars do not repeat.
    scene.Place("avatar-1", 0, false);
    DrawingSeconds([&] { scene.Frame(); });
    std::vector<double> empty;
    for (int turn = 0; turn < kTurns / 4; ++turn)
        empty.push_back(DrawingSeconds([&] { scene.Frame(); }).y);
    state.counters["none/one (processor)"] = Median(empty) / processor.YardstickMedian(0);
    scene.Place("avatar-1", 0, true);
}

double PeakMegabytes() {
    std::ifstream status("/proc/self/status");
    double kilobytes = 0;
    for (std::string word; status >> word;) {
        if (word == "VmHWM:")
            status >> kilobytes;
    }
    return kilobytes / 1024;
}

/// Of this whole process, which includes the server and, on a software driver, all that a GPU would hold.
void SampleMemory(benchmark::State& state) {
    // Forgets the peak of the benchmarks before this one.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << 5;

    BenchScene scene;
    for (int frame = 0; frame < kTurns; ++frame)
        scene.Frame();
    state.counters["one avatar MB"] = PeakMegabytes();
    std::vector<double> held;
    double atTenth = 0;
    std::pair<std::size_t, std::int64_t> objectsAtTenth;
    for ([[maybe_unused]] const auto turn : state) {
        scene.Load("avatar-2");
        scene.Frame();
        scene.Unload("avatar-2");
        scene.Frame();
        const auto heap = mallinfo2();
        held.push_back(static_cast<double>(heap.uordblks + heap.hblkhd));
        if (held.size() == 10) {
            atTenth = PeakMegabytes();
            objectsAtTenth = {engine::LiveObjectCount(), Object_GetLiveCount()};
        }
    }
    state.counters["round 10 MB"] = atTenth;
    state.counters["growth to 50 %"] = 100 * (PeakMegabytes() / atTenth - 1);
    // The peak also depends on which decodes happen to coincide. A leak shows here, in the least of five rounds, and
    // exactly in the objects that the rounds leave behind.
    const auto heldBy = [&](int round) { return *std::min_element(held.begin() + round - 5, held.begin() + round); };
    state.counters["heap growth %"] = 100 * (heldBy(50) / heldBy(10) - 1);
    state.counters["engine objects left"] =
        static_cast<double>(engine::LiveObjectCount()) - static_cast<double>(objectsAtTenth.first);
    state.counters["native objects left"] = static_cast<double>(Object_GetLiveCount() - objectsAtTenth.second);
}

/// The yardstick of a slider change: the weighted shape deltas that the bake adds, over a head of as many vertices, and
/// one copy of the three vertex arrays, as an upload would make.
class PlainHeadBake {
public:
    PlainHeadBake(std::size_t vertexCount, std::size_t shapeCount)
        : m_base(vertexCount, Vec3(0.1f)), m_shapes(shapeCount, std::vector<Vec3>(vertexCount, Vec3(0.001f))),
          m_vertices(vertexCount), m_normals(vertexCount, Vec3(0, 0, 1)),
          m_tangents(vertexCount, Vec4(1, 0, 0, 1)), m_uploaded{std::vector<Vec3>(vertexCount),
                                                                std::vector<Vec3>(vertexCount),
                                                                std::vector<Vec4>(vertexCount)} {}

    float Bake(float weight) {
        std::copy(m_base.begin(), m_base.end(), m_vertices.begin());
        for (const std::vector<Vec3>& shape : m_shapes) {
            for (std::size_t i = 0; i < m_vertices.size(); ++i)
                m_vertices[i] += weight * shape[i];
        }
        std::copy(m_vertices.begin(), m_vertices.end(), std::get<0>(m_uploaded).begin());
        std::copy(m_normals.begin(), m_normals.end(), std::get<1>(m_uploaded).begin());
        std::copy(m_tangents.begin(), m_tangents.end(), std::get<2>(m_uploaded).begin());
        return std::get<0>(m_uploaded).back().x;
    }

private:
    std::vector<Vec3> m_base;
    std::vector<std::vector<Vec3>> m_shapes;
    std::vector<Vec3> m_vertices;
    std::vector<Vec3> m_normals;
    std::vector<Vec4> m_tangents;
    std::tuple<std::vector<Vec3>, std::vector<Vec3>, std::vector<Vec4>> m_uploaded;
};

/// One slider change of the face-shape state, with all that it re-bakes and uploads, against the plain bake.
void SampleSliderChange(benchmark::State& state) {
    using namespace AModules::AvatarFaceShape;
    BenchScene scene;
    WindowManager::instance().OpenWindow(SdkApp::MedicalBeautyState::kName, true, {}, true);
    const auto editing = WindowManager::instance().forgroundMainWindowAs<SdkApp::MedicalBeautyState>();
    if (!editing || !editing->isBuilt())
        throw std::runtime_error("The face-shape state has nothing to edit");
    constexpr BlendShapeParam kSlot = BlendShapeParam::BiTou_C_10;
    editing->SetBlendShapeParam(kSlot, BlendShapeParam::Invalid, 0.5f);
    // Each slider that has a value weighs one shape.
    std::size_t shapes = 0;
    for (int slot = 0; slot < static_cast<int>(BlendShapeParam::Num); ++slot)
        shapes += GetSliderValue(*editing->shapeParams(), static_cast<BlendShapeParam>(slot)) != 0 ? 1 : 0;
    const std::size_t vertices = editing->avatarEx()->avatarData()->headMeshData()->GetVertidces(true).size();
    PlainHeadBake plain(vertices, shapes);

    float value = 0.5f;
    Compare(
        state, "slider/plain",
        [&] {
            value = -value;
            return DrawingSeconds([&] { editing->SetBlendShapeParam(kSlot, BlendShapeParam::Invalid, value); });
        },
        [&] { return DrawingSeconds([&] { benchmark::DoNotOptimize(plain.Bake(value)); }); });
    state.counters["shapes"] = static_cast<double>(shapes);
    state.counters["vertices"] = static_cast<double>(vertices);
}

/// A frame in which the chin slider moves, against one without an edit, both with the camera on the chin.
void SampleFaceEditFrame(benchmark::State& state) {
    BenchScene scene;
    scene.Ask("MedicalBeautyState", "Enter", Json::object());
    scene.Ask("MedicalBeautyState", "EnterParamEditMode", {{"paramKind", 0}, {"paramID", 3}});
    float value = 0.5f;
    const auto frame = [&](bool edit) {
        if (edit) {
            value = -value;
            scene.Send("MedicalBeautyState", "SetFaceShapeParam",
                       {{"paramKind", 0}, {"paramID", 3}, {"pairedParamID", 2}, {"val", value}});
        }
        return DrawingSeconds([&] { scene.Frame(); });
    };
    Compare(
        state, "edit/plain frame", [&] { return frame(true); }, [&] { return frame(false); });
}

/// A frame of the face scene that bakes fresh weights, turns the avatar and marks the points, against one without
/// face motion. Before each frame the camera has had the time to take a picture and read it, on its own thread.
void SampleFaceMotionFrame(benchmark::State& state) {
    BenchScene scene;
    AModules_FaceMotion_SetCameraFolder((SampleFolder() / "camera").c_str());
    const Handle<AvatarEx> avatar = ECAvatarManager::mainAvatar();
    const Handle<TestFaceMotion> motion = avatar->node()->AddComponent<TestFaceMotion>();
    avatar->StartFaceExpression();
    for (int frame = 0; frame < 300 && motion->faceAlignments()[0] == 0; ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        scene.Frame();
    }
    if (motion->faceAlignments()[0] == 0)
        throw std::runtime_error("the camera shows no face");
    const Handle<engine::Mesh> head = avatar->headPart()->mainMeshRenderer()->sharedMesh();
    int baked = 0;
    const auto frame = [&](bool face) {
        motion->setEnabled(face);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::uint64_t before = head->revision();
        const glm::dvec2 seconds = DrawingSeconds([&] { scene.Frame(); });
        baked += face && head->revision() != before ? 1 : 0;
        return seconds;
    };
    Compare(
        state, "face/plain frame", [&] { return frame(true); }, [&] { return frame(false); });
    // The share of the face scene's frames that baked fresh weights.
    state.counters["baked"] = static_cast<double>(baked) / static_cast<double>(state.iterations() + 1);
    engine::DestroyImmediate(motion);
    AModules_FaceMotion_SetCameraFolder(nullptr);
}

/// A frame that takes one step of a peer's smooth face shape (the two mixes, the head bake, the hairline refit and the
/// upload), against a frame of the same scene without it, both with the camera on the chin.
void SampleSmoothTakeoverFrame(benchmark::State& state) {
    using namespace AModules::AvatarFaceShape;
    BenchScene scene;
    scene.Ask("MedicalBeautyState", "Enter", Json::object());
    scene.Ask("MedicalBeautyState", "EnterParamEditMode", {{"paramKind", 0}, {"paramID", 3}});
    const auto editing = WindowManager::instance().forgroundMainWindowAs<SdkApp::MedicalBeautyState>();
    if (!editing || !editing->isBuilt())
        throw std::runtime_error("The face-shape state has nothing to edit");
    editing->SetControlledByOther("peer");
    // Two shapes of the peer that differ in the chin and the forehead, so that every step moves the head and, as the
    // forehead is one of the hairline's slots, refits the hairline too.
    std::array<Ref<ADE::IDParameterTable>, 2> peers;
    for (std::size_t side = 0; side < peers.size(); ++side) {
        peers[side] = MakeRef<ADE::IDParameterTable>();
        peers[side]->CopyFrom(*editing->shapeParams());
        const float value = side == 0 ? 0.8f : -0.8f;
        SetSliderValue(*peers[side], BlendShapeParam::XiaHe_C_10, value);
        SetSliderValue(*peers[side], BlendShapeParam::ETou_C_10, value);
    }
    const float before = GetSliderValue(*editing->shapeParams(), BlendShapeParam::XiaHe_C_10);
    std::size_t turn = 0;
    const auto frame = [&](bool takeover) {
        // Each takeover starts the blend again, so that the next frame takes its first step.
        if (takeover)
            editing->SyncFaceShapeWithPeer(peers[++turn % peers.size()], false);
        return DrawingSeconds([&] { scene.Frame(); });
    };
    Compare(
        state, "takeover/plain frame", [&] { return frame(true); }, [&] { return frame(false); });
    // The blend's steps reached the live table.
    const float chin = GetSliderValue(*editing->shapeParams(), BlendShapeParam::XiaHe_C_10);
    if (chin == before)
        throw std::runtime_error("The smooth takeover took no step");
    state.counters["chin reached"] = chin;
}

/// One redraw of the skin editor, head and body at 1024 x 1024 each, against a frame of the scene, as both sliders
/// move. The set-up and the first redraw of an editor are timed on their own: the set-up of the document's first editor
/// retouches the face and measures the body's tone, which the editors made after it find ready.
void SampleSkinRedraw(benchmark::State& state) {
    BenchScene scene;
    const Ref<AvatarData> document = ECAvatarManager::mainAvatar()->avatarData();
    const Ref<AvatarClothesSuitInstance>& suit = document->clothesSuitInstance();
    // With targets of its own.
    const auto initialize = [&](AModules::PiFuEditor& editor) {
        Handle<engine::RenderTexture> head, body;
        if (!editor.Initialize(head, body, *document, suit ? suit->bodySkinMaskTex() : nullptr))
            throw std::runtime_error("The skin editor has no targets");
    };
    const auto firstRedraw = [&] {
        AModules::PiFuEditor editor;
        initialize(editor);
        return DrawingSeconds([&] { editor.ProcessRT(0.8f, 0.3f); });
    };
    {
        AModules::PiFuEditor editor;
        const double setUp = DrawingSeconds([&] { initialize(editor); }).y;
        const double redraw = DrawingSeconds([&] { editor.ProcessRT(0.8f, 0.3f); }).y;
        double frame = 0;
        for (int turn = 0; turn < 3; ++turn)
            frame += DrawingSeconds([&] { scene.Frame(); }).y / 3;
        state.counters["set-up of the first editor/frame (processor)"] = setUp / frame;
        state.counters["first redraw of the first editor/frame (processor)"] = redraw / frame;
    }
    glm::dvec2 first(0), firstFrames(0);
    for (int turn = 0; turn < 3; ++turn) {
        first += firstRedraw();
        firstFrames += DrawingSeconds([&] { scene.Frame(); });
    }
    state.counters["first redraw of a later editor/frame"] = first.x / firstFrames.x;
    state.counters["first redraw of a later editor/frame (processor)"] = first.y / firstFrames.y;

    AModules::PiFuEditor editor;
    initialize(editor);
    float smoothing = 0.75f, whitening = 0.3f;
    Compare(
        state, "redraw/frame",
        [&] {
            smoothing = 1.55f - smoothing;
            whitening = 0.6f - whitening;
            return DrawingSeconds([&] { editor.ProcessRT(smoothing, whitening); });
        },
        [&] { return DrawingSeconds([&] { scene.Frame(); }); });
}

std::vector<std::uint8_t> SamplePhoto(const char* name) {
    std::ifstream file(SampleFolder() / "photos" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

/// A creation from the stand-in photographs: each of its frames against the median frame of the scene before it, and
/// the peak memory once the created avatar stands, with the landmark model loaded. With 1, the user's own avatar stands
/// on screen before, as a host that has loaded her shows her, and the creation hides her when it opens; with 0 the
/// studio is empty, as for a user who has none, and the peak holds the created avatar alone. The frames after the
/// announcement, with the new avatar standing, and the draws of a frame before and after are counted too. Frames are
/// timed on the clock: the processor time of the process would count the library's threads into them. A process
/// creates once, so this is one turn, and each scene is timed in a process of its own.
void SampleCreation(benchmark::State& state) {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << 5;

    Scratch scratch;
    SampleScene scene({.package = SampleFolder() / "package",
                       .serverData = scratch.server(),
                       .moduleData = scratch.data(),
                       .avatarId = state.range(0) != 0 ? "avatar-1" : ""});
    if (state.range(0) == 0)
        scene.Ask("User", "SetLoginData", {{"roleId", "demo"}, {"lastAvatarId", ""}});
    const auto median = [](std::vector<double> seconds) {
        std::ranges::nth_element(seconds, seconds.begin() + seconds.size() / 2);
        return seconds[seconds.size() / 2];
    };
    const auto timedFrame = [&] { return DrawingSeconds([&] { scene.Frame(); }).x; };
    const auto drawsOfFrame = [&] {
        const std::uint64_t draws = engine::GraphicsDevice::counters().draws;
        scene.Frame();
        return static_cast<double>(engine::GraphicsDevice::counters().draws - draws);
    };
    for ([[maybe_unused]] const auto turn : state) {
        std::vector<double> before;
        for (int frame = 0; frame < kTurns; ++frame)
            before.push_back(timedFrame());
        const double beforeMedian = median(before);
        state.counters["draws a frame before"] = drawsOfFrame();
        // The peak of the scene alone, which the creation's peak holds too.
        state.counters["before MB"] = PeakMegabytes();

        const std::vector<std::uint8_t> front = SamplePhoto("front.png");
        const std::vector<std::uint8_t> side = SamplePhoto("side.png");
        AModules_FaceTexGenerator_SetStillImages(front.data(), static_cast<std::int32_t>(front.size()), side.data(),
                                                 static_cast<std::int32_t>(side.size()));
        scene.Expect("OnAvatarCreated");
        scene.Send("CreateAvatarState", "Enter", Json::object());
        std::vector<double> during;
        std::size_t shown = 0;
        double slowestShown = 0;
        while (!scene.Arrived()) {
            const Handle<AvatarEx> avatar = ECAvatarManager::mainAvatar();
            // The new avatar, not the one that stood before.
            const bool wasShown =
                avatar->avatarData() && avatar->avatarData()->isLocalTemporary() && avatar->node()->activeSelf();
            during.push_back(timedFrame());
            if (wasShown) {
                ++shown;
                slowestShown = std::max(slowestShown, during.back() / beforeMedian);
            }
        }
        state.SetIterationTime(std::accumulate(during.begin(), during.end(), 0.0));
        // The build goes on after the announcement.
        std::vector<double> standing;
        for (int frame = 0; frame < kTurns; ++frame)
            standing.push_back(timedFrame());
        state.counters["draws a frame after"] = drawsOfFrame();
        std::vector<double> ratios;
        for (const double seconds : during)
            ratios.push_back(seconds / beforeMedian);
        std::ranges::sort(ratios, std::greater());
        state.counters["frames"] = static_cast<double>(ratios.size());
        state.counters["frames shown"] = static_cast<double>(shown);
        state.counters["median before ms"] = 1000 * beforeMedian;
        state.counters["median after/before"] = median(standing) / beforeMedian;
        state.counters["slowest shown/before"] = slowestShown;
        state.counters["over twice"] =
            static_cast<double>(std::ranges::count_if(ratios, [](double ratio) { return ratio > 2; }));
        // The two photographs' checks and the build may take a frame each.
        for (std::size_t slowest = 0; slowest < std::min<std::size_t>(ratios.size(), 5); ++slowest)
            state.counters[fmt::format("slowest {}/before", slowest + 1)] = ratios[slowest];
    }
    state.counters["created MB"] = PeakMegabytes();
}

/// Seconds on the clock, in the processor time of the process and in that of the main thread, and the frames run.
struct Spent {
    glm::dvec3 seconds{0};
    std::int32_t frames = 0;
};

Spent SpentOn(const Action& action) {
    const std::int32_t firstFrame = engine::Time::frameCount();
    const double mainBefore = MainThreadSeconds();
    const glm::dvec2 seconds = DrawingSeconds(action);
    return {{seconds, MainThreadSeconds() - mainBefore}, engine::Time::frameCount() - firstFrame};
}

/// As many frames as SampleScene::Ask runs while it waits, paced and undrawn by the driver's steps as it runs them.
glm::dvec3 StandingSeconds(SampleScene& scene, std::int32_t frames) {
    return SpentOn([&] {
               PlatformRenderDriver::instance()->setPauseRender(true);
               for (std::int32_t frame = 0; frame < frames; ++frame) {
                   scene.Frame();
                   std::this_thread::sleep_for(std::chrono::milliseconds(1));
               }
               PlatformRenderDriver::instance()->setPauseRender(false);
           })
        .seconds;
}

/// While the answer to a load or a take-on is waited for, frames run, each drawing what stands on screen; the plain
/// pass draws nothing. So each turn also times as many frames of the scene that the work leaves standing, and the
/// work's figures are the difference.
struct LessStanding {
    glm::dvec3 work{0};
    glm::dvec3 standing{0};
    std::int32_t frames = 0;
    double turns = 0;

    glm::dvec2 Add(const Spent& spent, const glm::dvec3& standingSeconds) {
        work += spent.seconds;
        standing += standingSeconds;
        frames += spent.frames;
        turns += 1;
        return {spent.seconds.x - standingSeconds.x, spent.seconds.y - standingSeconds.y};
    }

    void Count(benchmark::State& state) const {
        state.counters["frames a turn"] = static_cast<double>(frames) / turns;
        state.counters["standing frames/work (processor)"] = standing.y / work.y;
        state.counters["main thread ms"] = 1000 * (work.z - standing.z) / turns;
    }
};

/// A load of "avatar-2", its fields already in the module's cache, to the answer and to the end of all the work that
/// it began on the workers, against reading the files that it reads and decoding the images in them on the same
/// worker threads. The load's figures leave out as many frames of "avatar-1" standing alone, timed after the unload in
/// the same turn.
void SampleWarmLoad(benchmark::State& state) {
    LoadScene scene;
    const auto load = [&] {
        return SpentOn([&] {
            scene.Load("avatar-2");
            SettleWork(scene);
        });
    };
    const auto rest = [&](const Spent& loaded) {
        scene.Unload("avatar-2");
        for (int frame = 0; frame < 3; ++frame)
            scene.Frame();
        SettleWork(scene);
        return std::pair(loaded, StandingSeconds(scene, loaded.frames));
    };
    const auto round = [&] {
        SettleWork(scene);
        return rest(load());
    };
    // Fills the cache.
    round();
    SettleWork(scene);
    Spent watched;
    const PlainLoad plain = PlainPassOf(state, scene, [&] { watched = load(); });
    rest(watched);
    CountPlainPass(state, plain);
    const std::uint64_t compiled = engine::GraphicsDevice::counters().programsCompiled;
    round();
    state.counters["programs compiled"] =
        static_cast<double>(engine::GraphicsDevice::counters().programsCompiled - compiled);
    LessStanding less;
    CompareMedians(
        state, "warm load/plain",
        [&] {
            const auto [loaded, standing] = round();
            return less.Add(loaded, standing);
        },
        [&] { return PlainPassSeconds(plain); });
    less.Count(state);
}

/// Removes what the module keeps of the masks and textures that it has worked out, beside the avatars' fields.
void ForgetKept(const LoadScene& scene) {
    for (const fs::directory_entry& file : fs::recursive_directory_iterator(scene.data())) {
        if (const fs::path extension = file.path().extension(); extension == ".visible" || extension == ".drawn")
            fs::remove(file.path());
    }
}

/// The frames of a warm load of "avatar-2", drawn, beside "avatar-1", against the median of the frames that the user
/// sees while it loads, on the clock as SampleCreation times them; the last of them builds the new avatar and shows
/// her. The median frame before the load stands beside it. With `missing`, what the module keeps of the masks and
/// textures is removed before each load, so that it works them out anew while the frames run.
void LoadFrames(benchmark::State& state, bool missing) {
    LoadScene scene;
    scene.Load("avatar-2");
    scene.Unload("avatar-2");
    const auto median = [](std::vector<double> seconds) {
        std::ranges::nth_element(seconds, seconds.begin() + seconds.size() / 2);
        return seconds[seconds.size() / 2];
    };
    // The last frame's main thread and the OpenGL objects that it makes tell the build's work from the drawing's.
    struct Timed {
        double clock = 0;
        double mainThread = 0;
        std::uint64_t objects = 0;
    };
    const auto timedFrame = [&] {
        const double mainBefore = MainThreadSeconds();
        const std::uint64_t objectsBefore = engine::GraphicsDevice::counters().objectsCreated;
        const double clock = DrawingSeconds([&] { scene.Frame(); }).x;
        return Timed{clock, MainThreadSeconds() - mainBefore,
                     engine::GraphicsDevice::counters().objectsCreated - objectsBefore};
    };
    const auto clockOf = [](const std::vector<Timed>& frames) {
        std::vector<double> seconds;
        for (const Timed& frame : frames)
            seconds.push_back(frame.clock);
        return seconds;
    };
    std::vector<double> ratios;
    double loadingOverBefore = 0;
    glm::dvec3 lastFrame{0};
    double lastOverBoth = 0;
    for ([[maybe_unused]] const auto turn : state) {
        std::vector<Timed> before;
        for (int frame = 0; frame < kTurns; ++frame)
            before.push_back(timedFrame());
        std::vector<Timed> during;
        if (missing)
            ForgetKept(scene);
        scene.Expect("LoadOtherAvatar");
        scene.Send("AvatarManager", "LoadOtherAvatar", {{"roleId", "demo"}, {"avatarId", "avatar-2"}});
        while (!scene.Arrived())
            during.push_back(timedFrame());
        std::vector<Timed> after;
        for (int frame = 0; frame < 5; ++frame)
            after.push_back(timedFrame());
        const std::vector<double> seconds = clockOf(during);
        state.SetIterationTime(std::accumulate(seconds.begin(), seconds.end(), 0.0));
        state.counters["slowest frame"] = static_cast<double>(std::ranges::max_element(seconds) - seconds.begin());
        const double loading = median(seconds);
        loadingOverBefore = std::max(loadingOverBefore, loading / median(clockOf(before)));
        for (const double frame : seconds)
            ratios.push_back(frame / loading);
        lastFrame += glm::dvec3(during.back().mainThread * 1000, static_cast<double>(during.back().objects), 1);
        lastOverBoth = std::max(lastOverBoth, during.back().clock / median(clockOf(after)));
        scene.Unload("avatar-2");
        state.counters["frames"] = static_cast<double>(during.size());
    }
    state.counters["highest median while loading/before"] = loadingOverBefore;
    state.counters["last frame's main thread ms"] = lastFrame.x / lastFrame.z;
    state.counters["objects made in the last frame"] = lastFrame.y / lastFrame.z;
    state.counters["highest last frame/median of both after"] = lastOverBoth;
    std::ranges::sort(ratios, std::greater());
    state.counters["over twice"] =
        static_cast<double>(std::ranges::count_if(ratios, [](double ratio) { return ratio > 2; }));
    for (std::size_t slowest = 0; slowest < std::min<std::size_t>(ratios.size(), 3); ++slowest)
        state.counters[fmt::format("slowest {}/median", slowest + 1)] = ratios[slowest];
}

void SampleLoadFrames(benchmark::State& state) {
    LoadFrames(state, false);
}

void SampleLoadFramesMiss(benchmark::State& state) {
    LoadFrames(state, true);
}

constexpr int kHairPanel = 1;

/// Loads the born suit, which a take-off dresses the freed slots from, as an avatar's creation would.
void LoadBornSuit(SampleScene& scene) {
    bool loaded = false;
    ECHelper::AsyncLoadBornSuitData(
        std::make_shared<AAsyncRequest::AsyncResultBox>(AAsyncRequest::AsyncResultBox::ErrorActionType::CustomCallback),
        [&loaded] { loaded = true; });
    for (int frames = 0; !loaded; ++frames) {
        if (frames == 600)
            throw std::runtime_error("The born suit never loaded");
        scene.Frame();
    }
    if (!ECHelper::bornSuitInstanceDataEntity())
        throw std::runtime_error("The born suit did not load");
}

/// Opens the hair panel, from which the take-ons put products on.
void OpenHairPanel(SampleScene& scene) {
    // Entering the state is not answered.
    scene.Send("CosmetState", "Enter", Json::object());
    scene.Frame();
    if (scene.Ask("CosmetState", "EnterSubState", {{"subState", kHairPanel}}).value("result", -1) != 0)
        throw std::runtime_error("The hair panel did not open");
}

/// Puts the product on from the hair panel, to its answer.
void TakeOnFromHairPanel(SampleScene& scene, const char* product) {
    const Json answer =
        scene.Ask("CosmetSubState", "TakeOn", {{"subState", kHairPanel}, {"spuId", product}, {"skuId", product}});
    if (answer.value("result", -1) != 0)
        throw std::runtime_error(fmt::format("Taking on {} answered {}", product, answer.dump()));
}

/// Begins taking the item of that id off the main avatar, as a wardrobe editor does, which dresses the freed slots from
/// the born suit; `done` is set when it has ended. The box tells whether it failed.
ResultBoxPtr BeginTakeOff(const std::string& id, bool& done) {
    const auto box =
        std::make_shared<AAsyncRequest::AsyncResultBox>(AAsyncRequest::AsyncResultBox::ErrorActionType::CustomCallback);
    ECMeiJiaEdit(0).AsyncTakeOffClosetItem(box, id, [&done] { done = true; });
    return box;
}

/// Runs `frame` until the take-off that set `done` has ended; throws when it fails or runs 600 frames.
void UntilTakenOff(const ResultBoxPtr& box, const bool& done, const Action& frame) {
    for (int frames = 0; !done; ++frames) {
        if (frames == 600)
            throw std::runtime_error("The take-off never ended");
        frame();
    }
    if (box->hasError())
        throw std::runtime_error("The take-off failed");
}

/// The take-off, to its end, with frames run meanwhile as SampleScene::Ask runs them.
void TakeOff(SampleScene& scene, const std::string& id) {
    bool done = false;
    const ResultBoxPtr box = BeginTakeOff(id, done);
    PlatformRenderDriver::instance()->setPauseRender(true);
    UntilTakenOff(box, done, [&] {
        scene.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    PlatformRenderDriver::instance()->setPauseRender(false);
}

/// Two take-ons from the hair panel, the skirt over the jeans and back, each to its answer, and then to the end of all
/// the work that they began on the workers, against the plain pass of both. The top covers either, so each rebuild
/// works out what it hides. With `takeOff` the second is the skirt's take-off instead, which dresses the born suit's
/// garments in its place. The figures leave out as many frames of the avatar standing in what she wears at the end,
/// timed after them in the same turn. With `missing`, what the module keeps of the masks is removed before each turn,
/// so that each rebuild works them out anew.
void TakeOns(benchmark::State& state, bool missing, bool takeOff) {
    LoadScene scene;
    OpenHairPanel(scene);
    if (takeOff)
        LoadBornSuit(scene);
    const auto takeOns = [&] {
        TakeOnFromHairPanel(scene, "skirt");
        if (takeOff)
            TakeOff(scene, "skirt");
        else
            TakeOnFromHairPanel(scene, "jeans");
        SettleWork(scene);
    };
    takeOns();
    if (missing)
        ForgetKept(scene);
    const PlainLoad plain = PlainPassOf(state, scene, takeOns);
    CountPlainPass(state, plain);
    LessStanding less;
    CompareMedians(
        state, takeOff ? "take-on and take-off/plain" : "two take-ons/plain",
        [&] {
            if (missing)
                ForgetKept(scene);
            SettleWork(scene);
            const Spent work = SpentOn(takeOns);
            return less.Add(work, StandingSeconds(scene, work.frames));
        },
        [&] { return PlainPassSeconds(plain); });
    less.Count(state);
}

/// The frames of the skirt's take-off, drawn, against the median frame before it, on the clock as SampleLoadFrames
/// times them; each turn puts the skirt on from the hair panel first. With `missing`, what the module keeps of the
/// masks is removed before each take-off, so that it works out anew what the born suit's garments hide.
void TakeOffFrames(benchmark::State& state, bool missing) {
    LoadScene scene;
    OpenHairPanel(scene);
    LoadBornSuit(scene);
    const auto timedFrame = [&] { return DrawingSeconds([&] { scene.Frame(); }).x; };
    std::vector<double> ratios;
    std::uint64_t bakedInPlace = 0;
    for ([[maybe_unused]] const auto turn : state) {
        TakeOnFromHairPanel(scene, "skirt");
        std::vector<double> before;
        for (int frame = 0; frame < kTurns; ++frame)
            before.push_back(timedFrame());
        std::ranges::nth_element(before, before.begin() + before.size() / 2);
        const double median = before[before.size() / 2];
        if (missing)
            ForgetKept(scene);
        const std::uint64_t bakedBefore = AModules_SkinMaskTexGenerator_GetMapsBakedInPlace();
        // Begun in the first frame, as a host's command would be: a take-off that finds everything kept ends there.
        bool done = false;
        ResultBoxPtr box;
        std::vector<double> during{DrawingSeconds([&] {
                                       box = BeginTakeOff("skirt", done);
                                       scene.Frame();
                                   }).x};
        UntilTakenOff(box, done, [&] { during.push_back(timedFrame()); });
        bakedInPlace += AModules_SkinMaskTexGenerator_GetMapsBakedInPlace() - bakedBefore;
        state.SetIterationTime(std::accumulate(during.begin(), during.end(), 0.0));
        state.counters["slowest frame"] = static_cast<double>(std::ranges::max_element(during) - during.begin());
        state.counters["frames"] = static_cast<double>(during.size());
        for (const double seconds : during)
            ratios.push_back(seconds / median);
    }
    std::ranges::sort(ratios, std::greater());
    state.counters["over twice"] =
        static_cast<double>(std::ranges::count_if(ratios, [](double ratio) { return ratio > 2; }));
    for (std::size_t slowest = 0; slowest < std::min<std::size_t>(ratios.size(), 3); ++slowest)
        state.counters[fmt::format("slowest {}/median", slowest + 1)] = ratios[slowest];
    state.counters["maps the builds baked"] = static_cast<double>(bakedInPlace);
}

/// What each pass of a frame costs, in plain textured draws: the median frame less the median frame without that pass,
/// over the median plain draw. Each turn times the whole frame, the plain draw and the frame without each pass, one
/// after the other, each frame after one untimed since the last switch.
void FrameParts(benchmark::State& state, bool effects) {
    BenchScene scene("avatar-1", effects);
    const Handle<Node> background = Node::FindInScene("SceneBackground");
    const Handle<Node> floor = Node::FindInScene("StudioFloor");
    const Handle<Node> mainCamera = Node::FindInScene("MainSceneRTCamera");
    const auto plain = AddAvatarPlainCamera(PlainLook::Textured);
    const auto switchOf = [](Handle<engine::Component> component) {
        return [component](bool on) { component->setEnabled(on); };
    };
    std::vector<std::pair<std::string, std::function<void(bool)>>> parts = {
        {"edge smoothing", switchOf(mainCamera->GetComponent<ScreenPostprocessSmoothEdges>())},
        {"screen shadow", switchOf(Node::FindComponentInScene<CustomLightScreenShadowGenerator>())},
        {"shadow map", switchOf(Node::FindComponentInScene<CustomLightShadowMapGenerator>())},
        {"background", [background](bool on) { background->SetActive(on); }},
        {"floor", [floor](bool on) { floor->SetActive(on); }},
    };
    // The effects that the sample's scene carries.
    const std::pair<std::string, Handle<engine::Component>> effectParts[] = {
        {"screen pass", Node::FindComponentInScene<CustomLightScreenPassGenerator>()},
        {"scattering", Node::FindComponentInScene<CustomLightSSSRuntimeGenerator>()},
        {"mirror", Node::FindComponentInScene<CustomLightScreenFakeReflectionGenerator>()},
        {"volume light", Node::FindComponentInScene<CustomLightScreenVolumeLightGenerator>()},
        {"bounced light", Node::FindComponentInScene<CustomLightGIRuntimeLPVGenerator>()},
    };
    for (const auto& [name, component] : effectParts) {
        if (component)
            parts.emplace_back(name, switchOf(component));
    }
    if (const auto screenPass = Node::FindComponentInScene<CustomLightScreenPassGenerator>()) {
        parts.emplace_back("screen pass occlusion", [screenPass](bool on) { screenPass->m_make_AO = on; });
        parts.emplace_back("screen pass haze", [screenPass](bool on) { screenPass->m_make_VL = on; });
    }
    const auto timedFrame = [&] {
        scene.Frame();
        return DrawingSeconds([&] { scene.Frame(); }).y;
    };
    const auto timedPlain = [&] {
        for (const Handle<Node>& scenery : {background, floor})
            scenery->setLayer(1);
        const double seconds = DrawingSeconds([&] { plain->Render(); }).y;
        for (const Handle<Node>& scenery : {background, floor})
            scenery->setLayer(0);
        return seconds;
    };
    const auto timedWithout = [&](const std::function<void(bool)>& turnOn) {
        turnOn(false);
        const double seconds = timedFrame();
        turnOn(true);
        return seconds;
    };
    // A turn that compiles what the rest draws with.
    timedFrame();
    timedPlain();
    for (const auto& part : parts)
        timedWithout(part.second);
    std::vector<double> whole;
    std::vector<double> plains;
    std::vector<std::vector<double>> without(parts.size());
    for ([[maybe_unused]] const auto turn : state) {
        whole.push_back(timedFrame());
        plains.push_back(timedPlain());
        for (std::size_t part = 0; part < parts.size(); ++part)
            without[part].push_back(timedWithout(parts[part].second));
    }
    const double plainMedian = Median(plains);
    state.counters["whole frame (processor)"] = Median(whole) / plainMedian;
    state.counters["plain ms (processor)"] = 1e3 * plainMedian;
    for (std::size_t part = 0; part < parts.size(); ++part)
        state.counters[parts[part].first + " (processor)"] = (Median(whole) - Median(without[part])) / plainMedian;
}

/// The frame of the strand-hair scene, "avatar-4" with her strands simulated against the collision file, drawn,
/// shadowed and lit through, against her frame as a host shows her, with the mesh-bound parts of her style alone: turn
/// by turn, the scene's switches off and on again.
void SampleStrandFrame(benchmark::State& state) {
    BenchScene scene("avatar-4");
    AvatarScene::ShowStrands(ECAvatarManager::mainAvatar());
    const Handle<HairSim::HairSimManager> manager = HairSim::HairSimManager::existing();
    const Handle<Node> computer = Node::FindComponentInScene<HairSim::HairSimEffectiveTransmittanceComputer>()->node();
    if (!manager || manager->HairSimObjects().empty() || !computer)
        throw std::runtime_error("the strand-hair scene is not set up");
    const auto show = [&](bool strands, bool transmittance) {
        manager->m_strand_opened = strands;
        computer->SetActive(transmittance);
        // As a host has it: no collision file, nothing drawn into the transmittance maps.
        for (const Handle<HairSim::HairSimObject>& hair : manager->HairSimObjects()) {
            hair->m_do_collision = strands;
            hair->m_do_render_effective_transmittance = transmittance;
        }
    };
    const auto frameWith = [&](bool strands, bool transmittance) -> Rival {
        return [&, strands, transmittance] {
            show(strands, transmittance);
            return DrawingSeconds([&] { scene.Frame(); });
        };
    };
    Compare(state, frameWith(true, true),
            {{"strands/host", frameWith(false, false)}, {"strands/without transmittance", frameWith(true, false)}});
    show(true, true);
}

/// The frame of the viewer scene, her turning under its panel, against her frame as a host shows her: turn by turn, the
/// viewer's node on and off.
void SampleViewerFrame(benchmark::State& state) {
    BenchScene scene;
    const std::optional<std::string> numbers = engine::Resources::LoadText("Config/scenes.json");
    if (!numbers)
        throw std::runtime_error("the package has no scene numbers");
    Scenes::ViewerScene(ECAvatarManager::mainAvatar(), Json::parse(*numbers, nullptr, true, true).at("viewer"));
    const Handle<Node> viewer = Node::FindComponentInScene<ViewController>()->node();
    int panelTriangles = 0;
    const auto frameWith = [&](bool shown) -> Rival {
        return [&, shown] {
            viewer->SetActive(shown);
            const glm::dvec2 seconds = DrawingSeconds([&] { scene.Frame(); });
            if (shown)
                panelTriangles = engine::Gui::lastTriangleCount();
            return seconds;
        };
    };
    Compare(state, "viewer/host", frameWith(true), frameWith(false));
    state.counters["panel triangles"] = panelTriangles;
    viewer->SetActive(true);
}

/// A frame of the shadow scene, whose floor shows the shadow video in step with her, against her frame as a host shows
/// her, with the shadow that the floor works out, turn by turn in one scene.
void SampleShadowFrame(benchmark::State& state) {
    BenchScene scene;
    ShadowVideoScene::Show("Video/shadow");
    const Handle<Node> shadow = Node::FindInScene("Scene");
    const auto frameWith = [&](bool video) -> Rival {
        return [&, video] {
            shadow->SetActive(video);
            ShadowVideoScene::SetShown(video);
            return DrawingSeconds([&] { scene.Frame(); });
        };
    };
    // Until the video plays, so that its first frames' opening and seeks are not timed.
    for (int frame = 0; frame < 30; ++frame)
        scene.Frame();
    Compare(state, "shadow/product", frameWith(true), frameWith(false));
}

BENCHMARK(SampleMemory)->Iterations(50)->Unit(benchmark::kMillisecond);
// Each of these runs with the sample's effects and without them, under a name of its own.
const bool kFramesRegistered = [] {
    benchmark::RegisterBenchmark("SampleFrame", Frame, true)
        ->Iterations(2 * kTurns)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SampleFrameWithoutEffects", Frame, false)
        ->Iterations(2 * kTurns)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SampleFrameParts", FrameParts, true)
        ->Iterations(kTurns / 2)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SampleFramePartsWithoutEffects", FrameParts, false)
        ->Iterations(kTurns)
        ->Unit(benchmark::kMillisecond);
    return true;
}();
BENCHMARK(SampleStrandFrame)->Iterations(kTurns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SampleViewerFrame)->Iterations(kTurns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SampleShadowFrame)->Iterations(kTurns)->UseManualTime()->Unit(benchmark::kMillisecond);
const bool kCrowdRegistered = [] {
    for (const bool effects : {true, false}) {
        benchmark::RegisterBenchmark(effects ? "SampleCrowd" : "SampleCrowdWithoutEffects", Crowd, effects)
            ->Iterations(kTurns)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();
BENCHMARK(SampleSliderChange)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SampleFaceEditFrame)->Iterations(kTurns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SampleFaceMotionFrame)->Iterations(kTurns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SampleSmoothTakeoverFrame)->Iterations(kTurns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SampleSkinRedraw)->Iterations(kTurns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SampleWarmLoad)->Iterations(kTurns / 2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SampleLoadFrames)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SampleLoadFramesMiss)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
const bool kTakeOnsRegistered = [] {
    for (const bool takeOff : {false, true}) {
        for (const bool miss : {false, true}) {
            const std::string name = std::string(takeOff ? "SampleTakeOnOff" : "SampleTakeOn") + (miss ? "Miss" : "");
            benchmark::RegisterBenchmark(name.c_str(), TakeOns, miss, takeOff)
                ->Iterations(kTurns / 2)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    for (const bool miss : {false, true}) {
        benchmark::RegisterBenchmark(miss ? "SampleTakeOffFramesMiss" : "SampleTakeOffFrames", TakeOffFrames, miss)
            ->Iterations(3)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();
BENCHMARK(SampleCreation)->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
