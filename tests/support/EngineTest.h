#pragma once

#include "engine/base/Log.h"
#include "engine/frame/Engine.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace test {

/// A fresh folder that is removed with everything in it.
class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    ~TempFolder();

    const std::filesystem::path& path() const { return m_path; }
    /// Writes a file, making its folders, and returns its path.
    std::string Write(const std::string& relativePath, std::string_view bytes) const;

private:
    std::filesystem::path m_path;
};

std::string ReadFile(const std::filesystem::path& path);

/// A host that records what the module sends.
class FakeHost : public engine::HostBridge {
public:
    using Json = nlohmann::ordered_json;

    void QueueText(std::string envelope);
    void Queue(const std::string& type, const std::string& method, int instanceId, const Json& body = Json::object());
    /// Queues the press of a box's OK button.
    void Confirm(Json box);

    /// The envelopes of one type, such as "CriticalErrorBox" or "MessageBox".
    std::vector<Json> SentOfType(const std::string& type) const;
    /// The message keys of all boxes, of both kinds, in order.
    std::vector<std::string> BoxContents() const;

    std::vector<engine::PageEvent> ReadEvents() override { return std::exchange(queued, {}); }
    void onEvent(int, const std::string& envelope, const std::optional<std::string>&) override;
    void onAttachContext() override { notifications.emplace_back("onAttachContext"); }
    void on3DInitialized() override { notifications.emplace_back("on3DInitialized"); }
    void onDetachContext() override { notifications.emplace_back("onDetachContext"); }
    void onQuitRequested() override { notifications.emplace_back("onQuitRequested"); }

    std::vector<engine::PageEvent> queued;
    std::vector<Json> sent;
    std::vector<std::string> notifications;
};

/// What the fixture does for the module in the tests that link it: what its start-up installs, and the host poll of its
/// start-up component. The foundation's tests, which link only what lies below the module, have neither.
struct ModuleHooks {
    void (*start)() = nullptr;
    void (*pollHost)() = nullptr;
};
ModuleHooks& moduleHooks();

/// Runs an engine and tessil over temporary folders, with a fake host and a recorded log. The module is not started.
/// Set CORVANTA_TEST_LOG to see the log of a test that passes.
class EngineTest : public testing::Test {
protected:
    static constexpr float kFrameTime = 1.0f / 60;

    EngineTest();
    ~EngineTest() override;

    /// One frame as the start-up component would drive it: host poll, native update, the engine's frame.
    void Frame(float elapsed = kFrameTime);
    void Frames(int count, float elapsed = kFrameTime);
    /// Runs frames until `condition` holds; false after `limit`, which a sanitized build stretches.
    [[nodiscard]] bool FramesUntil(const std::function<bool()>& condition,
                                   std::chrono::seconds limit = std::chrono::seconds(30));
    /// Stops the engine and starts a new one over the same folders, like a new process.
    void Restart();

    /// Whether a line of the log contains `text`.
    bool Logged(std::string_view text) const;
    /// The lines of the log that contain `text`.
    std::size_t CountLogged(std::string_view text) const;

    /// The application package; resources go under "resources/".
    TempFolder package;
    /// The persistent data path.
    TempFolder data;
    FakeHost host;
    std::optional<engine::Engine> runningEngine;

private:
    void Start();
    void Stop();

    mutable std::mutex m_logMutex;
    std::vector<std::string> m_log;
};

} // namespace test
