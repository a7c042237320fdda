// Host envelopes through the public interface: one module for the process, logged in against the local server, and
// each input queued as one event of the host, followed by one frame.
#include "corvanta/AvatarModule.h"
#include "tests/support/EngineTest.h"
#include "tools/server/AvatarServer.h"

#include <chrono>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

class Host final : public corvanta::HostBridge {
public:
    void Queue(std::string envelope) { m_queued.push_back({.param1 = std::move(envelope)}); }
    void Queue(std::string_view type, std::string_view method, const Json& body) {
        Queue(Json{{"type", type}, {"method", method}, {"instanceId", 0}, {"body", body}}.dump());
    }

    bool started = false;
    bool detached = false;

private:
    std::vector<corvanta::PageEvent> ReadEvents() override { return std::exchange(m_queued, {}); }
    void onEvent(int, const std::string& text, const std::optional<std::string>&) override {
        // Whatever it was sent, the module answers in envelopes.
        Json envelope = Json::parse(text, nullptr, false);
        if (!envelope.is_object())
            __builtin_trap();
        // A box is confirmed, as a user would, so that the next input finds the module free.
        const auto type = envelope.find("type");
        if (type != envelope.end() && type->is_string() && type->get<std::string>().ends_with("Box")) {
            envelope["body"] = {{"okActionNotified", 1}};
            Queue(envelope.dump());
        }
    }
    void on3DInitialized() override { started = true; }
    void onDetachContext() override { detached = true; }
    void onQuitRequested() override {}

    std::vector<corvanta::PageEvent> m_queued;
};

fs::path SampleFolder() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path() / "sample";
}

class Running {
public:
    Running() : m_server(ServerOptions(m_serverData)) {
        m_host.Queue("System", "SetAppInfoURL", {{"url", m_server.configUrl()}});
        corvanta::AvatarModule::Created created =
            corvanta::AvatarModule::Create({.packageFolder = SampleFolder() / "package",
                                            .dataFolder = m_data.path(),
                                            .width = 36,
                                            .height = 64,
                                            .fixedStep = 1.0f / 30,
                                            .seed = 1},
                                           m_host);
        if (!created.module)
            throw std::runtime_error(created.error);
        m_module = std::move(created.module);
        WaitForStart();
        m_host.Queue("User", "SetLoginData",
                     {{"roleId", "demo"}, {"lastAvatarId", "avatar-1"}, {"avatarToken", "key"}});
        m_module->Frame();
    }

    /// Shuts the module down in order, while what it uses is still there.
    void Quit() { m_module->Quit(); }

    void Run(std::string envelope) {
        m_host.Queue(std::move(envelope));
        m_module->Frame();
        // A shutdown is undone as a host would undo it, so that the next input finds the module running.
        if (m_host.detached) {
            m_host.detached = m_host.started = false;
            m_module->Pause(false);
            WaitForStart();
        }
    }

private:
    static server::AvatarServer::Options ServerOptions(const test::TempFolder& folder) {
        fs::copy(SampleFolder() / "server", folder.path(), fs::copy_options::recursive);
        return {.root = folder.path()};
    }

    void WaitForStart() {
        using namespace std::chrono_literals;
        const auto deadline = std::chrono::steady_clock::now() + 2min;
        while (!m_host.started) {
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("The module did not start.");
            std::this_thread::sleep_for(1ms);
            m_module->Frame();
        }
        // It draws nothing, which keeps the frames short.
        m_host.Queue("System", "DepressRender", {{"renderType", 1}});
        m_module->Frame();
    }

    test::TempFolder m_serverData;
    test::TempFolder m_data;
    server::AvatarServer m_server;
    Host m_host;
    std::unique_ptr<corvanta::AvatarModule> m_module;
};

Running& Module() {
    // Never destroyed, for the server has to outlive the module's transfers; but quit when the fuzzer exits, before
    // the statics that the module made go, so that what it holds is freed.
    static Running* const running = [] {
        auto* made = new Running();
        std::atexit([] { Module().Quit(); });
        return made;
    }();
    return *running;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Module();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Module().Run({reinterpret_cast<const char*>(data), size});
    return 0;
}
