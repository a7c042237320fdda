#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvanta {

/// One event of the host's queue. Only type 10, whose `param1` is a JSON envelope, is handled.
struct PageEvent {
    int eventType = 10;
    std::string browserId;
    std::string param1;
    std::string param2;
};

/// What the module needs of the application that embeds it. Every call is made on the thread that runs the frames.
class HostBridge {
public:
    virtual ~HostBridge() = default;

    /// Takes every queued event out of the host's queue.
    virtual std::vector<PageEvent> ReadEvents() = 0;
    /// A reply to a command or a call to the host: type 10 with a JSON envelope in `param1`.
    virtual void onEvent(int eventType, const std::string& param1, const std::optional<std::string>& param2) = 0;

    /// The module has begun to read events.
    virtual void onAttachContext() {}
    /// Start-up has finished.
    virtual void on3DInitialized() {}
    /// The module is shutting down.
    virtual void onDetachContext() {}
    virtual void onApplicationFocus(bool /*hasFocus*/) {}
    virtual void onApplicationPause(bool /*paused*/) {}

    /// The host's activity, which the module only hands back to `initialize`. Null fails the start-up.
    virtual void* getCurrentActivity() { return this; }
    /// Prepares the host's side of the native environment, at every start-up.
    virtual void initialize(void* /*activity*/) {}

    /// The module asks the application to quit.
    virtual void onQuitRequested() = 0;
};

} // namespace corvanta
