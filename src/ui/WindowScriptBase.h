#pragma once

#include <functional>
#include <memory>
#include <vector>

class WindowScriptBase;
struct WindowInfo;

using WindowPtr = std::shared_ptr<WindowScriptBase>;
using WindowShowCallback = std::function<void(const WindowPtr&)>;

/// A window's presence in the scene, from its opening to its close.
struct GameWindow {
    std::weak_ptr<WindowScriptBase> window;
    /// Counts the windows opened in this process, from 1.
    int instanceId = 0;
};

/// The base of the application's states. A window draws nothing: it works on the scene and talks to the host. Each
/// opening makes a new one. Any hook may open and close windows, its own included.
class WindowScriptBase : public std::enable_shared_from_this<WindowScriptBase> {
public:
    enum class ShowStatus { Closed, Showing, Shown, Hidden };

    virtual ~WindowScriptBase() = default;

    /// Set when a window is given the back key. Until that window clears it, or another is shown, the key does nothing.
    static bool isDoingBack();
    static void setIsDoingBack(bool value);

    /// Null once the window is closed.
    const GameWindow* gameWindow() const { return m_gameWindow.get(); }
    const std::shared_ptr<WindowInfo>& windowInfo() const { return m_windowInfo; }
    bool isMain() const { return m_isMain; }
    bool isLoaded() const { return m_loaded; }
    bool isShowing() const { return m_status == ShowStatus::Showing; }
    /// Only before the window is opened: a close leaves the status Shown. Test gameWindow for that.
    bool isClosed() const { return m_status == ShowStatus::Closed; }

    /// Closes the window, unless that has been done, and then runs `callback`.
    virtual void Close(const std::function<void()>& callback = {});

    virtual void OnBack() {}
    virtual void OnApplicationFocus(bool /*hasFocus*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnPreClose() {}
    virtual void OnShow() {}
    virtual void OnInvisible() {}
    /// The manager has forgotten the window by now.
    virtual void OnClose() {}
    virtual void OnUpdate() {}
    virtual void OnLateUpdate() {}

private:
    friend class WindowManager;

    void RunClose();

    std::unique_ptr<GameWindow> m_gameWindow;
    std::shared_ptr<WindowInfo> m_windowInfo;
    ShowStatus m_status = ShowStatus::Closed;
    bool m_loaded = false;
    bool m_isMain = false;
    bool m_closing = false;
};
