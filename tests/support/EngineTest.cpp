/*
 * Provides temporary folders, a host that records envelopes, and the fixture that runs the engine
 * together with tessil. Start creates the engine before it initializes tessil, and Stop shuts
 * tessil down in two steps around the engine's end. Frame goes from the optional host poll to the
 * native update and then to the engine. The log sink outlives both Start and Stop, so one recorded
 * log covers a Restart too.
 */
#include "tests/support/EngineTest.h"

#include "engine/base/Time.h"
#include "engine/graphics/Screen.h"
#include "engine/math/Random.h"
#include "tessil/api/core.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

namespace test {

namespace fs = std::filesystem;

namespace {

// The sanitizers make the module several times slower, the thread sanitizer the most, so a wait that a plain build
// ends well within its limit gets that many times longer there; a hang still ends it.
#if defined(__SANITIZE_THREAD__)
constexpr int kSanitizerSlowdown = 4;
#elif defined(__SANITIZE_ADDRESS__)
constexpr int kSanitizerSlowdown = 2;
#else
constexpr int kSanitizerSlowdown = 1;
#endif

} // namespace

TempFolder::TempFolder() {
    // mkdtemp replaces the six X characters in place, so afterwards `pattern` holds the real path.
    std::string pattern = fs::temp_directory_path() / "corvanta-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("Cannot make " + pattern);
    m_path = pattern;
}

TempFolder::~TempFolder() {
    // With an error code a failed removal is ignored; an exception leaving a destructor would end
    // the process.
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

std::string TempFolder::Write(const std::string& relativePath, std::string_view bytes) const {
    const fs::path path = m_path / relativePath;
    fs::create_directories(path.parent_path());
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // when its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

ModuleHooks& moduleHooks() {
    // Made at the first call, so static initializers in other files can set the hooks whatever
    // order they run in.
    static ModuleHooks hooks;
    return hooks;
}

void FakeHost::QueueText(std::string envelope) {
    queued.push_back({.param1 = std::move(envelope)});
}

void FakeHost::Queue(const std::string& type, const std::string& method, int instanceId, const Json& body) {
    QueueText(Json{{"type", type}, {"method", method}, {"instanceId", instanceId}, {"body", body}}.dump());
}

// Works on its own copy of the box: the type and the other fields stay, and the body is replaced
// by the answer.
void FakeHost::Confirm(Json box) {
    box["body"] = {{"okActionNotified", 1}};
    QueueText(box.dump());
}

std::vector<FakeHost::Json> FakeHost::SentOfType(const std::string& type) const {
    std::vector<Json> found;
    std::ranges::copy_if(sent, std::back_inserter(found),
                         [&](const Json& envelope) { return envelope["type"] == type; });
    return found;
}

std::vector<std::string> FakeHost::BoxContents() const {
    std::vector<std::string> contents;
    for (const Json& envelope : sent) {
        if (envelope["type"] == "CriticalErrorBox" || envelope["type"] == "MessageBox")
            contents.push_back(envelope["body"]["content"]);
    }
    return contents;
}

// Text that is not JSON makes the parse throw.
void FakeHost::onEvent(int, const std::string& envelope, const std::optional<std::string>&) {
    sent.push_back(Json::parse(envelope));
}

EngineTest::EngineTest() {
    // The sink is set before Start so that start-up lines are recorded. It captures this fixture,
    // so the destructor has to take it away.
    engine::Log::SetSink([this](engine::Log::Level, std::string_view line) {
        const std::scoped_lock lock(m_logMutex);
        m_log.emplace_back(line);
    });
    TessilEnvironment_SetLogCallback([](const char* line) { engine::Log::Write(engine::Log::Level::Error, line); });
    Start();
}

EngineTest::~EngineTest() {
    // Stopping comes before the sink is removed, which keeps the shutdown's lines in the log that
    // may be printed below.
    Stop();
    engine::Log::SetSink({});
    if (HasFailure() || std::getenv("CORVANTA_TEST_LOG")) {
        for (const std::string& line : m_log)
            std::cerr << "[log] " << line << '\n';
    }
}

void EngineTest::Start() {
    runningEngine.emplace(engine::ApplicationInfo{&host, package.path(), data.path()});
    // The fixed seed gives the engine's random numbers the same start in each test, and again
    // after a Restart.
    engine::Random::Seed(1);
    // Joining with an empty name adds a trailing separator: /tmp/a becomes /tmp/a/, so that "tmp/"
    // can simply be appended.
    const std::string persistent = data.path() / "";
    TessilEnvironment_Initialize("tests", persistent.c_str(), (package.path() / "").c_str(),
                                 (package.path() / "streaming/").c_str(), (persistent + "tmp/").c_str(), 1);
    if (moduleHooks().start)
        moduleHooks().start();
}

void EngineTest::Stop() {
    // While the engine's GL context is still there.
    TessilEnvironment_Shutdown(1);
    runningEngine.reset();
    TessilEnvironment_PostShutdown();
}

void EngineTest::Restart() {
    // A new engine starts with a screen of its default size; the test's own screen is kept, as a host keeps its window.
    const int width = engine::Screen::width();
    const int height = engine::Screen::height();
    Stop();
    Start();
    engine::Screen::Resize(width, height);
}

void EngineTest::Frame(float elapsed) {
    if (moduleHooks().pollHost)
        moduleHooks().pollHost();
    TessilEnvironment_UpdateFrame(engine::Time::time(), elapsed);
    runningEngine->Frame(elapsed);
}

void EngineTest::Frames(int count, float elapsed) {
    for (int i = 0; i < count; ++i)
        Frame(elapsed);
}

// The condition is checked before the first frame, so one that already holds runs none. The
// default limit of 30 seconds becomes 60 under the address sanitizer and 120 under the thread
// sanitizer.
bool EngineTest::FramesUntil(const std::function<bool()>& condition, std::chrono::seconds limit) {
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + limit * kSanitizerSlowdown;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Leaves other threads some real time to work; a frame still counts as a sixtieth of a
        // second, however short the sleep.
        std::this_thread::sleep_for(1ms);
        Frame();
    }
    return true;
}

// Counts lines, not occurrences: a line that holds the text twice counts once.
std::size_t EngineTest::CountLogged(std::string_view text) const {
    const std::scoped_lock lock(m_logMutex);
    return static_cast<std::size_t>(
        std::ranges::count_if(m_log, [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

bool EngineTest::Logged(std::string_view text) const {
    const std::scoped_lock lock(m_logMutex);
    return std::ranges::any_of(m_log, [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

} // namespace test
