/*
 * Plays the host to the module, one frame at a time. Send and Confirm only queue messages; the
 * module takes the whole queue when it calls ReadEvents. What it calls back becomes lines in
 * m_transcript, which Frames, Until and Ask hand out and empty, so a line is returned by one of
 * these calls only. The free functions prepare the package that the fixture's constructor writes,
 * before Create makes a module.
 */
#include "tests/e2e/ModuleTest.h"

#include "app/AvatarScene.h"
#include "app/SceneEffects.h"
#include "content/assets/BasicResourceBundle.h"
#include "engine/assets/AssetBundleWriter.h"
#include "io/ResourceArchiveWriter.h"

#include <thread>

namespace test {

namespace {

std::string AsText(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

} // namespace

std::filesystem::path BuildFolder() {
    // Goes by the running program, not the working directory: /x/bin/tests gives /x.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

void WriteTinyPackage(const TempFolder& package) {
    package.Write("resources/Config/config.json", R"({"CorvantaVersion": "1"})");
    package.Write("resources/Config/heel_height.json", R"({"H0": 0})");
    // The real scene without its optional effects, which the tests that want them name.
    auto scene = nlohmann::ordered_json::parse(ReadFile(BuildFolder() / "e2e/scene.json"));
    scene.erase("effects");
    package.Write("resources/Config/scene.json", scene.dump());
    for (const char* archive : {"be", "sa", "gf"}) {
        package.Write(fmt::format("streaming/corvanta/kolmar/ad/{}_agl3.bytes", archive),
                      AsText(AModules::ResourceArchiveWriter().ToBytes()));
    }
    engine::AssetBundleWriter bundle;
    const BasicResourceBundle::ResourceItem items[] = {{.resName = "OITClear", .inBundleName = "OITClear"}};
    BasicResourceBundle::Write(bundle, AvatarScene::kAppName, items);
    bundle.AddComputeShader("OITClear", "OITClear");
    package.Write("streaming/corvanta/kolmar/basic_resources.kolmar3d", AsText(bundle.ToBytes()));
}

nlohmann::ordered_json WithEveryEffect(nlohmann::ordered_json effects) {
    for (const std::string_view name : SceneEffects::Names()) {
        // A piece that the caller has given keeps its settings.
        if (!effects.contains(name))
            effects[std::string(name)] = nlohmann::ordered_json::object();
    }
    // The only piece that is off by default.
    effects["CustomLightScreenAOGenerator"]["m_SSAO_do"] = true;
    return effects;
}

ModuleTest::ModuleTest()
    : options{.packageFolder = package.path(),
              .dataFolder = data.path(),
              .width = 36,
              .height = 64,
              .fixedStep = 1.0f / 30,
              .seed = 1} {
    WriteTinyPackage(package);
}

void ModuleTest::Create() {
    // The old module is gone before the next is made, and a failure below leaves the pointer null.
    module.reset();
    Send("System+SetAppInfoURL", 0, {{"url", server.configUrl()}});
    // Moves the URL just queued to the front and keeps the order of the rest: [A, B, URL] becomes
    // [URL, A, B].
    std::rotate(m_queued.begin(), m_queued.end() - 1, m_queued.end());
    corvanta::AvatarModule::Created created = corvanta::AvatarModule::Create(options, *this);
    if (!created.module)
        throw std::runtime_error(created.error);
    module = std::move(created.module);
}

void ModuleTest::Start() {
    Create();
    Until("on3DInitialized");
}

void ModuleTest::Send(std::string_view command, int instanceId, const Json& body) {
    // "System+Shutdown" splits at 6 into "System" and "Shutdown"; the '+' is required.
    const std::size_t plus = command.find('+');
    const Json envelope{{"type", command.substr(0, plus)},
                        {"method", command.substr(plus + 1)},
                        {"instanceId", instanceId},
                        {"body", body}};
    m_queued.push_back({.param1 = envelope.dump()});
}

void ModuleTest::Confirm() {
    // Type, method and instanceId stay those of the box, so the answer carries its id. A box must
    // have arrived before.
    m_lastBox["body"] = {{"okActionNotified", 1}};
    m_queued.push_back({.param1 = m_lastBox.dump()});
}

ModuleTest::Lines ModuleTest::Frames(int count) {
    for (int i = 0; i < count; ++i)
        module->Frame();
    return std::exchange(m_transcript, {});
}

ModuleTest::Lines ModuleTest::Until(std::string_view text) {
    const auto matches = [text](const std::string& line) { return line.find(text) != std::string::npos; };
    // Lines left from before the call count too.
    return Until([&](const Lines& lines) { return std::ranges::any_of(lines, matches); }, fmt::format("\"{}\"", text));
}

ModuleTest::Lines ModuleTest::Until(const std::function<bool(const Lines&)>& done, std::string_view awaited) {
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 2min;
    // Checked before the first frame, so a condition that already holds runs none.
    while (!done(m_transcript)) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error(fmt::format("No {} in {}", awaited, testing::PrintToString(m_transcript)));
        // The deadline is in real time, so the pause leaves the server and other threads time to
        // work between frames.
        std::this_thread::sleep_for(1ms);
        module->Frame();
    }
    // Runs no frame, only takes the transcript.
    return Frames(0);
}

ModuleTest::Lines ModuleTest::Ask(std::string_view command, int instanceId, const Json& body) {
    Send(command, instanceId, body);
    // An answer that takes longer than this frame is left for a later Frames or Until.
    return Frames(1);
}

void ModuleTest::onEvent(int, const std::string& text, const std::optional<std::string>&) {
    const Json envelope = Json::parse(text);
    const std::string type = envelope.at("type");
    // Kept for Confirm; a newer box replaces it.
    if (type.ends_with("Box"))
        m_lastBox = envelope;
    // For example "System+Shutdown#7 {}", the form that Until searches.
    Note(fmt::format("{}+{}#{} {}", type, envelope.at("method").get<std::string>(),
                     envelope.at("instanceId").get<int>(), envelope.at("body").dump()));
}

void ModuleTest::Note(const std::string& line) {
    m_transcript.push_back(line);
    if (listener)
        listener(line);
}

} // namespace test
