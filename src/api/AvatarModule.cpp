/*
 * Puts the engine behind a set of host calls that report failure without throwing. Create builds a
 * Runtime, which checks the options, starts the engine and assembles the scene; an exception on
 * the way becomes the message in the result. Later calls go through Runtime::Enter, which drops
 * them once the engine is gone or while another call is running. A quit asked for inside a call is
 * carried out when that call has finished. The module made last is also noted in g_running, so
 * that an exit handler can quit it.
 */
#include "include/corvanta/AvatarModule.h"

#include "app/AvatarScene.h"
#include "app/TessilEnvironment.h"
#include "core/AppConfig.h"
#include "core/ConfigManager.h"
#include "core/Types.h"
#include "engine/base/ThreadPool.h"
#include "engine/frame/Engine.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Surface.h"
#include "engine/input/Input.h"
#include "engine/math/Random.h"
#include "engine/platform/Resources.h"
#include "tessil/api/core.h"
#include "tessil/api/face.h"
#include "tessil/api/net.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace corvanta {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/// The rate until the module has chosen one.
constexpr int kDefaultFrameRate = 60;
/// A stall, or a pause, counts for no more seconds than this, so that nothing that moves leaps.
constexpr float kLongestFrame = 1.0f / 3;

// Hands the engine's surface calls on to the host's window, which it does not own. Without a
// window the engine is given a null surface instead of this object, so the null pointer is not
// followed.
class WindowSurface final : public engine::Surface {
public:
    explicit WindowSurface(Window* window) : m_window(window) {}

    void MakeCurrent() override { m_window->MakeCurrent(); }
    void SwapBuffers() override { m_window->SwapBuffers(); }

private:
    Window* m_window;
};

// The package folder must exist already, while the data folder is made when missing. An error from
// making it is ignored because the check after it decides. Both checks come before canonical(),
// which throws for a path that does not exist.
engine::ApplicationInfo PrepareFolders(const Options& options, HostBridge& host) {
    std::error_code ignored;
    if (!fs::is_directory(options.packageFolder, ignored))
        throw engine::IOError(fmt::format("The package folder \"{}\" does not exist.", options.packageFolder));
    fs::create_directories(options.dataFolder, ignored);
    if (!fs::is_directory(options.dataFolder, ignored))
        throw engine::IOError(fmt::format("The data folder \"{}\" cannot be made.", options.dataFolder));
    return {&host, fs::canonical(options.packageFolder), fs::canonical(options.dataFolder)};
}

// A phase other than Began or Moved ends the touch.
engine::TouchPhase ToEngine(TouchPhase phase) {
    switch (phase) {
    case TouchPhase::Began: return engine::TouchPhase::Began;
    case TouchPhase::Moved: return engine::TouchPhase::Moved;
    default: return engine::TouchPhase::Ended;
    }
}

// Turns the rows upside down by copying from the last to the first. An image of 2 x 3 pixels has
// rows of 8 bytes and is copied as bytes 16-23, 8-15 and 0-7. An empty image gives no pixels.
Picture ToPicture(const engine::Image& image) {
    Picture picture{image.width, image.height};
    picture.pixels.reserve(image.rgba.size());
    const std::ptrdiff_t rowSize = std::ptrdiff_t{image.width} * 4;
    for (auto rowEnd = image.rgba.end(); rowEnd != image.rgba.begin(); rowEnd -= rowSize)
        picture.pixels.insert(picture.pixels.end(), rowEnd - rowSize, rowEnd);
    return picture;
}

/// The size of a picture as tessil takes it; one too large to pass counts as none.
std::int32_t PictureSize(const std::vector<std::uint8_t>& picture) {
    return picture.size() <= static_cast<std::size_t>(INT32_MAX) ? static_cast<std::int32_t>(picture.size()) : 0;
}

/// The module that runs, for QuitAtExit.
AvatarModule* g_running = nullptr;

/// A host may keep the module in a static and end the process with exit(). The module quits here, while the graphics
/// driver is still whole: the driver cleans up in an exit handler of its own, registered when the first module opened
/// the display, before this one, and so run after it.
void QuitAtExit() {
    // exit() runs its handlers on the thread that called it, and the engine is quit here just when
    // that is the main thread.
    if (g_running && engine::IsMainThread())
        g_running->Quit();
}

} // namespace

// Owns the engine and decides when a host call may reach it. If the constructor throws after the
// engine was made, the members are destroyed again, and the engine with them.
class AvatarModule::Runtime {
public:
    Runtime(const Options& options, HostBridge& host) : m_surface(options.window), m_fixedStep(options.fixedStep) {
        // An option that is not set counts as 1 and passes. Written as a negated comparison, the
        // test refuses NaN as well as zero and negative numbers.
        if (!(m_fixedStep.value_or(1) > 0) || !(options.netTimeout.value_or(1) > 0))
            throw engine::ArgumentError("The fixed step and the network time-out must be positive.");
        m_engine = std::make_unique<engine::Engine>(PrepareFolders(options, host),
                                                    engine::DisplaySettings{options.width, options.height,
                                                                            options.window ? &m_surface : nullptr,
                                                                            options.gpuName});

        // What start-up could only log is found out here, where the host can be told.
        if (!engine::Resources::FindFile(ConfigManager::kResourceName))
            throw engine::IOError(fmt::format("The package has no resources/{}.", ConfigManager::kResourceName));
        engine::GraphicsDevice::Finish();

        // The seed, like the settings below, is in place before Assemble builds the scene.
        if (options.seed)
            engine::Random::Seed(*options.seed);
        if (options.netTimeout)
            ANet_SetTimeout(*options.netTimeout);
        TessilEnvironment::SetWaitForWork(options.waitForWork);
        AppConfig::setCreateAvatarSettings({options.createAvatarCallbackUrl, options.createAvatarExtParam});
        AvatarScene::Assemble();
    }

    /// Runs one call of the host, unless the module has quit or is inside another.
    template <class Call>
    void Enter(std::string_view name, Call call) noexcept {
        // The order matters: without an engine m_busy is left alone, and a nested call finds it
        // true and leaves it for the outer call to clear.
        if (!m_engine || std::exchange(m_busy, true))
            return;
        // Enter is noexcept, so an exception that got past the guard would end the process.
        Log::Guard(name, [&] { call(*m_engine); });
        // The engine goes here, after the call that was using it has returned. m_busy is still
        // set, so a host that calls back during the teardown is turned away.
        if (m_quitting) {
            Log::Guard("AvatarModule.Quit", [this] { m_engine->NotifyQuit(); });
            m_engine.reset();
        }
        m_busy = false;
    }

    // The flag is set before Enter is tried. From inside another call Enter returns at once, and
    // the outer call sees the flag when its work is done; otherwise the empty call leads straight
    // to the teardown. A second Quit finds no engine and does nothing.
    void Quit() noexcept {
        m_quitting = true;
        Enter("AvatarModule.Quit", [](engine::Engine&) {});
    }

    // Moves m_lastFrame on even when a fixed step is set. A frame after 0.016 s gives 0.016, one
    // after a pause of 2 s gives 1/3. A fixed step is returned as it is, without the cap.
    float TakeElapsed() {
        const Clock::time_point now = Clock::now();
        const std::chrono::duration<float> elapsed = now - std::exchange(m_lastFrame, now);
        return m_fixedStep.value_or(std::min(elapsed.count(), kLongestFrame));
    }

private:
    // Declared before the engine, which holds a pointer to it, and so destroyed after it.
    WindowSurface m_surface;
    std::unique_ptr<engine::Engine> m_engine;
    std::optional<float> m_fixedStep;
    // Set before the constructor's body starts the engine, so the first frame's time includes the
    // start-up, up to the cap.
    Clock::time_point m_lastFrame = Clock::now();
    // Not atomic: it catches a call nested in another on the same thread, and the host must not
    // call from two threads at once.
    bool m_busy = false;
    bool m_quitting = false;
};

AvatarModule::Created AvatarModule::Create(const Options& options, HostBridge& host) noexcept {
    try {
        auto module = std::unique_ptr<AvatarModule>(new AvatarModule(std::make_unique<Runtime>(options, host)));
        // A static, so that the handler is registered once however many modules are made.
        // Registering it after the Runtime exists makes it run before the handlers that start-up
        // registered, as exit() goes in reverse order.
        static const bool quitsAtExit = std::atexit(QuitAtExit) == 0;
        static_cast<void>(quitsAtExit);
        return {std::move(module)};
    } catch (...) {
        return {nullptr, engine::Describe().message};
    }
}

AvatarModule::AvatarModule(std::unique_ptr<Runtime> runtime) : m_runtime(std::move(runtime)) {
    g_running = this;
}

// Quits first, while the Runtime is still there. g_running is cleared only when it names this
// module, so that the end of an older module does not hide a newer one.
AvatarModule::~AvatarModule() {
    Quit();
    if (g_running == this)
        g_running = nullptr;
}

void AvatarModule::Frame() noexcept {
    m_runtime->Enter("AvatarModule.Frame", [this](engine::Engine& engine) {
        // The wait comes before the clock is read, so that the time it takes counts towards this
        // frame.
        TessilEnvironment::WaitForWork();
        engine.Frame(m_runtime->TakeElapsed());
    });
}

// The rate stays 0 when Enter drops the call, and then the default of 60 is returned, as it is
// when the module has set none. A rate of 30 comes back as 30, and one of -5 as -1.
int AvatarModule::targetFrameRate() const noexcept {
    int rate = 0;
    m_runtime->Enter("AvatarModule.targetFrameRate",
                     [&](engine::Engine&) { rate = engine::Screen::targetFrameRate(); });
    // Below zero the module wants as many frames as it can have.
    return rate < 0 ? -1 : rate > 0 ? rate : kDefaultFrameRate;
}

// A size with a zero or negative side is ignored, and the screen keeps the size it had.
void AvatarModule::Resize(int width, int height) noexcept {
    if (width > 0 && height > 0)
        m_runtime->Enter("AvatarModule.Resize", [&](engine::Engine&) { engine::Screen::Resize(width, height); });
}

void AvatarModule::Touch(int finger, TouchPhase phase, float x, float y) noexcept {
    m_runtime->Enter("AvatarModule.Touch", [&](engine::Engine&) {
        engine::Input::PushTouch(finger, ToEngine(phase), {x, y});
    });
}

void AvatarModule::Back() noexcept {
    m_runtime->Enter("AvatarModule.Back", [](engine::Engine&) { engine::Input::PushBackKey(); });
}

void AvatarModule::Pause(bool paused) noexcept {
    m_runtime->Enter("AvatarModule.Pause", [paused](engine::Engine& engine) { engine.SetPaused(paused); });
}

void AvatarModule::Focus(bool focused) noexcept {
    m_runtime->Enter("AvatarModule.Focus", [focused](engine::Engine& engine) { engine.SetFocus(focused); });
}

// Gives a default Picture when the call is dropped.
Picture AvatarModule::ReadFrame() noexcept {
    Picture picture;
    m_runtime->Enter("AvatarModule.ReadFrame",
                     [&](engine::Engine&) { picture = ToPicture(engine::Screen::ReadFrame()); });
    return picture;
}

// The pointers passed on are good until this method returns, when both vectors are destroyed.
void AvatarModule::SetFacePhotos(std::vector<std::uint8_t> front, std::vector<std::uint8_t> side) noexcept {
    m_runtime->Enter("AvatarModule.SetFacePhotos", [&](engine::Engine&) {
        AModules_FaceTexGenerator_SetStillImages(front.data(), PictureSize(front), side.data(), PictureSize(side));
    });
}

void AvatarModule::Quit() noexcept {
    m_runtime->Quit();
}

} // namespace corvanta
