#pragma once

#include "engine/graphics/Screen.h"
#include "engine/platform/Application.h"

namespace engine {

/// The frame loop. One engine exists at a time; the thread that makes it is the main thread. Destroying it destroys
/// every object, task and Global.
class Engine {
public:
    explicit Engine(ApplicationInfo info, DisplaySettings display = {});
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine();

    /// One frame, `elapsed` seconds after the last: fixed steps, updates, tasks, late updates, cameras, end-of-frame
    /// tasks, deferred destruction.
    void Frame(float elapsed);

    void SetFocus(bool hasFocus);
    void SetPaused(bool paused);
    /// Tells the components that the application is about to quit; only the first call does.
    void NotifyQuit();

private:
    bool m_inFrame = false;
    bool m_quitNotified = false;
};

} // namespace engine
