// A host that keeps the module in a static and leaves by exit() while a load of the avatar is on the workers, as an
// application may when its user closes it. Nothing of the module may be read after it is freed on the way out.
//
//     exiting-host PACKAGE DATA CONFIG_URL
//
// It exits with 0 once the first field of the avatar is in the cache, with 3 when the load has ended first.
#include <corvanta/AvatarModule.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

struct Host : corvanta::HostBridge {
    std::vector<corvanta::PageEvent> ReadEvents() override { return std::exchange(commands, {}); }
    void onEvent(int, const std::string& envelope, const std::optional<std::string>&) override {
        loadEnded |= envelope.find(R"("instanceId":2,)") != std::string::npos;
    }
    void on3DInitialized() override {
        Send(R"("type":"User","method":"SetLoginData","instanceId":1,)"
             R"("body":{"roleId":"demo","lastAvatarId":"avatar-1","avatarToken":"key"})");
        Send(R"("type":"AvatarManager","method":"LoadAndBuildMainAvatar","instanceId":2,"body":{})");
    }
    void onQuitRequested() override {}

    void Send(const std::string& fields) { commands.push_back({.param1 = "{" + fields + "}"}); }

    std::vector<corvanta::PageEvent> commands;
    bool loadEnded = false;
};

// Both end with the process, the module first.
Host host;
std::unique_ptr<corvanta::AvatarModule> module;

bool HoldsAFile(const std::filesystem::path& folder) {
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(folder, missing))
        if (entry.is_regular_file(missing))
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: exiting-host PACKAGE DATA CONFIG_URL\n", stderr);
        return 2;
    }
    const std::filesystem::path data = argv[2];
    host.Send(std::string(R"("type":"System","method":"SetAppInfoURL","instanceId":0,"body":{"url":")") + argv[3] +
              R"("})");
    host.Send(R"("type":"System","method":"DepressRender","instanceId":0,"body":{"renderType":1})");
    auto created = corvanta::AvatarModule::Create(
        {.packageFolder = argv[1], .dataFolder = argv[2], .width = 36, .height = 64}, host);
    if (!created.module) {
        std::fprintf(stderr, "exiting-host: %s\n", created.error.c_str());
        return 1;
    }
    module = std::move(created.module);

    // The fields are parsed and cached on the workers, between frames: the first one cached leaves the others there.
    const std::filesystem::path fields = data / "corvanta/avatar/roles/demo/avatar-1";
    const Clock::time_point giveUp = Clock::now() + std::chrono::minutes(2);
    while (!host.loadEnded && Clock::now() < giveUp) {
        module->Frame();
        for (const Clock::time_point nextFrame = Clock::now() + std::chrono::milliseconds(15);
             Clock::now() < nextFrame;) {
            if (HoldsAFile(fields))
                std::exit(0);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    std::fputs("exiting-host: the load ended before the exit\n", stderr);
    return 3;
}
