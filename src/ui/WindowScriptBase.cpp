/*
 * Closes a window in a fixed order, at most once, and keeps the back-key flag that all windows
 * share. OnPreClose still finds the window registered, OnClose no longer does.
 */
#include "ui/WindowScriptBase.h"

#include "core/Types.h"
#include "ui/WindowManager.h"

namespace {

struct BackKey {
    bool inProgress = false;
};

} // namespace

bool WindowScriptBase::isDoingBack() {
    return Global<BackKey>().inProgress;
}

void WindowScriptBase::setIsDoingBack(bool value) {
    Global<BackKey>().inProgress = value;
}

void WindowScriptBase::Close(const std::function<void()>& callback) {
    // The manager lets go of the window half way through.
    const WindowPtr self = shared_from_this();
    // A Close from inside a hook skips the work but still runs its own callback.
    if (m_gameWindow && !std::exchange(m_closing, true)) {
        try {
            RunClose();
        } catch (...) {
            // After a failed close, a later call can try again.
            m_closing = false;
            throw;
        }
    }
    if (callback)
        callback();
}

void WindowScriptBase::RunClose() {
    OnPreClose();
    m_loaded = false;
    WindowManager::instance().OnWindowClosed(shared_from_this());
    OnClose();
    m_gameWindow.reset();
}
