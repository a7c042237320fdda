#pragma once

#include "core/Json.h"
#include "engine/frame/Engine.h"
#include "engine/platform/HostBridge.h"
#include "tools/server/AvatarServer.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>

/// A copy of a sample server's data and an empty folder for the module's own, under a temporary folder of this
/// process that goes at the end.
struct SampleScratch {
    SampleScratch(const std::filesystem::path& serverData, const std::string& purpose);
    SampleScratch(const SampleScratch&) = delete;
    SampleScratch& operator=(const SampleScratch&) = delete;
    ~SampleScratch();

    std::filesystem::path root;
    std::filesystem::path server() const { return root / "server"; }
    std::filesystem::path data() const { return root / "data"; }
};

/// The whole module in this process, as a host drives it, over a built package and the local server.
class SampleScene : private engine::HostBridge {
public:
    /// Sees every request that the server gets, on the server's threads.
    using Watch = std::function<void(const server::Request&)>;

    /// What every frame counts for.
    static constexpr float kFrameTime = 1.0f / 30;

    struct Setup {
        std::filesystem::path package;
        /// Served as it is: a caller that must keep the data copies them first.
        std::filesystem::path serverData;
        /// The module's persistent data.
        std::filesystem::path moduleData;
        int width = 720;
        int height = 1280;
        /// Logged in to role "demo" with this avatar shown; none when empty.
        std::string avatarId = "avatar-1";
        std::optional<std::uint64_t> seed;
        /// Every animation holds its first pose, so that two runs draw the same frames.
        bool still = false;
        /// With the render effects that the package's scene names.
        bool effects = true;
        Watch watch = {};
    };

    explicit SampleScene(const Setup& setup);

    /// One step of 1/30 s. Throws when the module has called the host with anything but an answer.
    void Frame();

    void Load(const std::string& id);
    void Unload(const std::string& id);

    /// Takes effect with the next frame.
    void Place(const std::string& id, float x, bool visible);

    /// Takes effect with the next frame.
    void Send(const char* type, const char* method, const Json& body);

    /// Runs frames, without drawing them, until the module answers, and gives the answer's body; throws when the answer
    /// is a failure or takes two minutes.
    Json Ask(const char* type, const char* method, const Json& body);

    /// Runs frames until the module calls the host with this method; throws when it calls with another first or
    /// takes five minutes.
    void Await(const std::string& method);

    /// For a caller that runs the frames itself: the next call with this method is no failure, and Arrived tells
    /// when it has come.
    void Expect(const std::string& method) { m_awaited = method; }
    bool Arrived() const { return m_awaited.empty(); }

private:
    std::vector<engine::PageEvent> ReadEvents() override { return std::exchange(m_queue, {}); }
    void onEvent(int, const std::string& envelope, const std::optional<std::string>&) override;
    void on3DInitialized() override;
    void onQuitRequested() override {}

    Json RunUntilAnswered();

    std::vector<engine::PageEvent> m_queue;
    Json m_answer;
    std::string m_awaited;
    server::AvatarServer m_server;
    engine::Engine m_engine;
};
