#pragma once

#include "ui/WindowScriptBase.h"

#include <map>
#include <string>
#include <string_view>

/// The registration of a window class.
struct WindowInfo {
    /// The class's name without its namespace, by which the host asks for it.
    std::string wndScriptTypeName;
    WindowPtr (*wndScriptType)() = nullptr;
    std::string resPath;
    /// Only recorded: whoever opens a window decides whether it is a main one.
    bool isMainWindow = false;
    bool isHomeWindow = false;
    bool canReturnHere = true;
    std::string priorWndScriptTypeName;

    /// The window last opened, until it closes.
    std::weak_ptr<WindowScriptBase> curInstance;
};

/// Opens the application's states by name, drives the shown ones and keeps at most one main window in front. Main
/// thread only.
class WindowManager {
public:
    using WindowInfo = ::WindowInfo;

    static WindowManager& instance();

    /// Enters `Window` under its kName, in place of an earlier registration.
    template <class Window>
    void RegisterWindow(std::string resPath, bool isMainWindow, bool isHomeWindow, bool canReturnHere,
                        std::string priorWndScriptTypeName = {}) {
        Register({std::string(Window::kName), []() -> WindowPtr { return std::make_shared<Window>(); },
                  std::move(resPath), isMainWindow, isHomeWindow, canReturnHere, std::move(priorWndScriptTypeName)});
    }

    /// Null for a name that is not registered.
    std::shared_ptr<WindowInfo> GetWindowInfo(std::string_view name) const;
    /// The registration's open instance; null when there is neither.
    WindowPtr FindOpenWindow(std::string_view name) const;

    const WindowPtr& forgroundMainWindow() const { return m_forgroundMainWindow; }
    /// The foreground main window, when it is a `Window`.
    template <class Window>
    std::shared_ptr<Window> forgroundMainWindowAs() const {
        return std::dynamic_pointer_cast<Window>(m_forgroundMainWindow);
    }
    /// The main windows that were left, oldest first.
    const std::vector<std::shared_ptr<WindowInfo>>& backStack() const { return m_backStack; }

    /// Shows a new window before it returns: a main one first closes the main window in front, then its OnShow and
    /// `showCallback` run. Null for a name that is not registered.
    WindowPtr OpenWindow(std::string_view name, bool dontAddPreWndToBackList, const WindowShowCallback& showCallback,
                         bool isMainWindow);
    /// In the order in which they were shown.
    void CloseAll();

    void Update();
    void LateUpdate();
    void OnApplicationFocus(bool hasFocus);
    void OnApplicationPause(bool paused);

private:
    friend class WindowScriptBase;

    void Register(WindowInfo info);
    void UpdateBackStack(const WindowScriptBase& opened, bool dontAddPreWndToBackList);
    void OnWindowShown(const WindowPtr& window);
    void OnWindowClosed(const WindowPtr& window);
    void OnBackKey();
    void ForEachShown(const std::function<void(WindowScriptBase&)>& call) const;

    std::map<std::string, std::shared_ptr<WindowInfo>, std::less<>> m_registrations;
    std::vector<WindowPtr> m_shownWindows;
    WindowPtr m_forgroundMainWindow;
    std::vector<std::shared_ptr<WindowInfo>> m_backStack;
    int m_lastInstanceId = 0;
};
