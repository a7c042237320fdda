#pragma once

#include "HostBridge.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvanta {

/// The host's window, with an OpenGL ES 3.1 context that the module has to itself.
class Window {
public:
    virtual ~Window() = default;

    /// Makes the context current on the calling thread, with the window as its default framebuffer.
    virtual void MakeCurrent() = 0;
    virtual void SwapBuffers() = 0;
};

struct Options {
    std::string packageFolder; ///< The application package. It is only read.
    std::string dataFolder;    ///< Where caches and preferences are kept. It is made when missing.

    Window* window = nullptr; ///< Must outlive the module. Without one it draws off screen; see ReadFrame.
    int width = 720;          ///< In pixels.
    int height = 1280;

    std::optional<float> fixedStep; ///< Seconds that every frame counts for, in place of the clock's.
    /// Each frame first waits until the work that the module has begun on other threads (decoding, background jobs,
    /// transfers) has ended, so that what it brings arrives in the same frame in every run: with a fixed step, a
    /// script then shows the same frames however long that work takes. A frame may then last as long as a transfer.
    bool waitForWork = false;
    std::optional<std::uint32_t> seed; ///< Makes the random choices (idle animation, wind) repeatable.
    std::optional<float> netTimeout;   ///< Seconds after which a transfer counts as timed out.
    std::string gpuName;               ///< Grades the GPU by this name in place of the driver's.

    // Handed to the server with each avatar that the module uploads as new. Empty ones are not sent.
    std::string createAvatarCallbackUrl; ///< What the server calls when it has made the avatar.
    std::string createAvatarExtParam;    ///< A short text that the server passes on with that call.
};

enum class TouchPhase { Began, Moved, Ended };

/// Rows from top to bottom, four bytes a pixel: red, green, blue, alpha.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

/// The avatar module as its host drives it. Commands and answers travel through the host's HostBridge.
///
/// Make every call on the thread that created the module. From inside a call of the bridge only Quit has an effect,
/// once the outer call returns. No call throws: what goes wrong later than Create reaches the host as an error box, or
/// else the log.
class [[gnu::visibility("default")]] AvatarModule {
public:
    struct Created {
        std::unique_ptr<AvatarModule> module;
        std::string error; ///< One line that says why there is no module.
    };

    /// One module runs at a time. Start-up begins with the first Frame. `host` must outlive the module.
    static Created Create(const Options& options, HostBridge& host) noexcept;

    /// Quits, if the host has not. A module that still runs when the main thread calls exit() quits then.
    ~AvatarModule();
    AvatarModule(const AvatarModule&) = delete;
    AvatarModule& operator=(const AvatarModule&) = delete;

    /// Takes the host's queued events, advances everything by one frame and presents it. It does not wait.
    void Frame() noexcept;
    /// How many times a second the module would like Frame to be called; -1 is as often as the host likes, which the
    /// model viewer can ask for.
    int targetFrameRate() const noexcept;

    /// A size below one pixel is ignored.
    void Resize(int width, int height) noexcept;
    /// The position is in pixels from the bottom left corner. The next frame sees it.
    void Touch(int finger, TouchPhase phase, float x, float y) noexcept;
    void Back() noexcept;
    /// Resuming also starts the module again after a System+Shutdown.
    void Pause(bool paused) noexcept;
    void Focus(bool focused) noexcept;

    /// The frame last presented; empty when it cannot be read.
    Picture ReadFrame() noexcept;

    /// The front and the side photograph that CreateAvatarState makes an avatar from, as a camera gives them: the
    /// bytes of a PNG or JPEG file each, of at most 16 megapixels. Give them before CreateAvatarState+Enter. They
    /// replace the last ones and are kept until the module ends, through a System+Shutdown too. A picture that is
    /// empty, does not decode or is too large counts as a photograph without a face.
    void SetFacePhotos(std::vector<std::uint8_t> front, std::vector<std::uint8_t> side) noexcept;

    /// Shuts down in order and saves the preferences. Every later call does nothing.
    void Quit() noexcept;

private:
    class Runtime;
    explicit AvatarModule(std::unique_ptr<Runtime> runtime);

    std::unique_ptr<Runtime> m_runtime;
};

} // namespace corvanta
