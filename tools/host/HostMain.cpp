#include "tools/host/HostMain.h"

#include "corvanta/AvatarModule.h"
#include "tools/host/ConsoleBridge.h"
#include "tools/host/Script.h"
#include "tools/host/Window.h"

#include <CLI/CLI.hpp>
#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

/// How long the first line may take to arrive and still be queued before start-up.
constexpr auto kFirstLinePatience = std::chrono::milliseconds(100);

struct Settings {
    corvanta::Options module;
    std::string configUrl;
    bool headless = false;
    std::optional<WindowPosition> position;
};

void ParseSize(const std::string& text, corvanta::Options& options) {
    std::smatch match;
    if (!std::regex_match(text, match, std::regex("([1-9][0-9]{0,4})x([1-9][0-9]{0,4})")))
        throw CLI::ValidationError("--size", "expected WxH, such as 720x1280");
    options.width = std::stoi(match[1]);
    options.height = std::stoi(match[2]);
}

WindowPosition ParsePosition(const std::string& text) {
    std::smatch match;
    if (!std::regex_match(text, match, std::regex("(-?[0-9]{1,5}),(-?[0-9]{1,5})")))
        throw CLI::ValidationError("--position", "expected X,Y, such as 0,0");
    return {std::stoi(match[1]), std::stoi(match[2])};
}

/// CLI11's own check names the whole range of a double, which says nothing to a reader.
const CLI::Validator kPositiveSeconds(
    [](const std::string& text) -> std::string {
        std::size_t used = 0;
        double seconds = 0;
        try {
            seconds = std::stod(text, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        return used == text.size() && std::isfinite(seconds) && seconds > 0 ? ""
                                                                            : "expected a positive number of seconds";
    },
    "SECONDS");

/// None when only the help was asked for.
std::optional<Settings> ParseCommandLine(int argc, char** argv, HostExtension& extension) {
    Settings settings;
    corvanta::Options& options = settings.module;
    CLI::App app("Runs the avatar module, driven by JSON lines on standard input.");
    extension.AddOptions(app);
    app.add_option("--package", options.packageFolder, "The application package")->required();
    app.add_option("--data", options.dataFolder, "The folder for caches and preferences")->required();
    app.add_option("--config-url", settings.configUrl, "The URL of the server configuration");
    app.add_option_function<std::string>(
        "--size", [&options](const std::string& text) { ParseSize(text, options); }, "WxH in pixels");
    app.add_flag("--headless", settings.headless, "Open no window, and quit at the end of input");
    app.add_option_function<std::string>(
        "--position", [&settings](const std::string& text) { settings.position = ParsePosition(text); },
        "X,Y of the window's top left corner on the desktop");
    app.add_option("--fixed-step", options.fixedStep, "Seconds that every frame counts for")->check(kPositiveSeconds);
    app.add_flag(
        "--wait-for-work", options.waitForWork,
        "Begin each frame when the module's work on other threads has ended, for the same frames in every run");
    app.add_option("--seed", options.seed, "The seed of the random choices");
    app.add_option("--net-timeout", options.netTimeout, "Seconds until a transfer times out")->check(kPositiveSeconds);
    app.add_option("--gpu-name", options.gpuName, "Grade the GPU by this name");
    app.add_option("--create-avatar-callback-url", options.createAvatarCallbackUrl,
                   "What the server calls when it has made an uploaded avatar");
    app.add_option("--create-avatar-ext-param", options.createAvatarExtParam,
                   "A text that the server passes on with that call");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return std::nullopt;
    } catch (const CLI::ParseError& error) {
        throw HostError(HostError::kBadInput, error.what());
    }
    return settings;
}

void Run(Settings settings, HostExtension& extension) {
    std::optional<Window> window;
    if (!settings.headless)
        settings.module.window = &window.emplace(settings.module.width, settings.module.height, settings.position);

    ConsoleBridge bridge;
    if (!settings.configUrl.empty()) {
        const Json body{{"url", settings.configUrl}};
        bridge.Queue(Json{{"type", "System"}, {"method", "SetAppInfoURL"}, {"instanceId", 0}, {"body", body}}.dump());
    }

    const auto [module, error] = corvanta::AvatarModule::Create(settings.module, bridge);
    if (!module)
        throw HostError(HostError::kFailed, error);

    LineReader input(STDIN_FILENO);
    const FrameSize started{settings.module.width, settings.module.height};
    Script script(input, bridge, *module, started, [&window, started] {
        return window ? FrameSize{window->width(), window->height()} : started;
    });
    script.setExtraAction([&extension](const Json& line) { return extension.RunAction(line); });
    script.Advance(kFirstLinePatience);
    // The frame after the last line delivers whatever that line queued.
    for (bool lastFrame = false; !lastFrame && !bridge.quitRequested() && (!window || window->Pump(*module));) {
        lastFrame = !window && script.finished();
        // A rate below one is no wish, and the frames run as fast as they can.
        const int rate = module->targetFrameRate();
        const auto nextFrame = Clock::now() + std::chrono::microseconds(rate > 0 ? 1'000'000 / rate : 0);
        module->Frame();
        extension.AfterFrame();
        // With a fixed step the clock does not matter, so counted frames run as fast as they can.
        if (!settings.module.fixedStep || !script.countingFrames())
            std::this_thread::sleep_until(nextFrame);
        script.Advance();
    }
    module->Quit();
}

} // namespace

int HostMain(int argc, char** argv, const char* programName, HostExtension& extension) {
    // With a heap for each thread, every worker keeps the memory of the largest picture that it ever decoded.
    mallopt(M_ARENA_MAX, 1);
    // Blocks of 1 MB and more (pictures, decode buffers, the driver's textures) get pages of their own, which go back
    // to the system when they are freed. Left to the heap, each load of an avatar lays them out around the holes of the
    // one before, and the heap grows from load to load. The top of the heap stays for the next frame's blocks.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
    try {
        if (auto settings = ParseCommandLine(argc, argv, extension))
            Run(std::move(*settings), extension);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", programName, error.what());
        const auto* hostError = dynamic_cast<const HostError*>(&error);
        return hostError ? hostError->exitCode : HostError::kFailed;
    }
}
