/*
 * Opens windows from registered factories, keeps the list of shown ones and passes frame, focus,
 * pause and back-key events on to them. An opening records the main window being left, shows the
 * new window, closes the old main one and only then runs OnShow. A close comes back through
 * OnWindowClosed, which drops the manager's references. Window hooks may call in again at nearly
 * any point, so loops work on copies and state is tested again after each call out.
 */
#include "ui/WindowManager.h"

#include "content/assets/AssetManager.h"
#include "core/Types.h"
#include "engine/input/Input.h"
#include "ui/ScreenShieldController.h"
#include "ui/TipCriticalErrorWindow.h"

#include <algorithm>

WindowManager& WindowManager::instance() {
    return Global<WindowManager>();
}

void WindowManager::Register(WindowInfo info) {
    const auto record = std::make_shared<WindowInfo>(std::move(info));
    // Windows already open, and entries on the back stack, keep the earlier record that they
    // share.
    m_registrations[record->wndScriptTypeName] = record;
}

std::shared_ptr<WindowInfo> WindowManager::GetWindowInfo(std::string_view name) const {
    const auto found = m_registrations.find(name);
    return found == m_registrations.end() ? nullptr : found->second;
}

WindowPtr WindowManager::FindOpenWindow(std::string_view name) const {
    const std::shared_ptr<WindowInfo> info = GetWindowInfo(name);
    return info ? info->curInstance.lock() : nullptr;
}

WindowPtr WindowManager::OpenWindow(std::string_view name, bool dontAddPreWndToBackList,
                                    const WindowShowCallback& showCallback, bool isMainWindow) {
    const std::shared_ptr<WindowInfo> info = GetWindowInfo(name);
    if (!info)
        return nullptr;

    WindowPtr window = info->wndScriptType();
    // The record holds the window weakly; m_shownWindows is what keeps an open one alive.
    info->curInstance = window;
    window->m_gameWindow = std::make_unique<GameWindow>(GameWindow{window, ++m_lastInstanceId});
    window->m_windowInfo = info;
    window->m_isMain = isMainWindow;
    window->m_status = WindowScriptBase::ShowStatus::Showing;
    // Must come before OnWindowShown, which closes the main window being left and so clears the
    // field that this reads.
    UpdateBackStack(*window, dontAddPreWndToBackList);

    // No state has a scene asset to wait for.
    window->m_status = WindowScriptBase::ShowStatus::Shown;
    window->m_loaded = true;
    OnWindowShown(window);
    // Closing the previous main window can have closed this one too. The callback and the caller
    // still get it then, so they may receive a closed window.
    if (window->isLoaded())
        window->OnShow();
    if (showCallback)
        showCallback(window);
    return window;
}

void WindowManager::UpdateBackStack(const WindowScriptBase& opened, bool dontAddPreWndToBackList) {
    if (!m_forgroundMainWindow)
        return;
    const std::shared_ptr<WindowInfo>& left = m_forgroundMainWindow->windowInfo();
    // Leaving such a window empties the whole stack, even when the window opened is not a main
    // one.
    if (!left->canReturnHere)
        return m_backStack.clear();
    if (!opened.isMain() || dontAddPreWndToBackList)
        return;

    // Going back to a recorded window cuts the stack there. With Home and Shop recorded and Room
    // in front, opening Shop leaves Home, while opening Hall gives Home, Shop, Room. Records are
    // compared by pointer, not by name.
    const auto earlier = std::ranges::find(m_backStack, opened.windowInfo());
    if (earlier != m_backStack.end())
        m_backStack.erase(earlier, m_backStack.end());
    else
        m_backStack.push_back(left);
}

void WindowManager::OnWindowShown(const WindowPtr& window) {
    WindowScriptBase::setIsDoingBack(false);
    m_shownWindows.push_back(window);
    if (!window->isMain())
        return;
    // A close may open another main window, or close the new one: a box that it raises polls the host.
    while (window->isLoaded() && m_forgroundMainWindow) {
        const WindowPtr previous = m_forgroundMainWindow;
        previous->Close();
        // Close does nothing on a window that is already closing, for example one that opens this
        // window from its own OnPreClose. Without the break the loop would never end.
        if (m_forgroundMainWindow == previous)
            break;
    }
    if (window->isLoaded())
        m_forgroundMainWindow = window;
}

void WindowManager::OnWindowClosed(const WindowPtr& window) {
    // A second opening of the same state has taken the record over by the time that the first one closes.
    if (window->windowInfo()->curInstance.lock() == window)
        window->windowInfo()->curInstance.reset();
    std::erase(m_shownWindows, window);
    if (m_forgroundMainWindow == window)
        m_forgroundMainWindow = nullptr;
    AssetManager::GarbageCollection(GCLevel::Trivial, true);
}

// The list is emptied before the first close, so hooks can change it freely; a window that they
// open meanwhile is not closed here.
void WindowManager::CloseAll() {
    // This is the teardown: a window that fails to close must not keep the others open, or stay in front.
    for (const WindowPtr& window : std::exchange(m_shownWindows, {}))
        Log::Guard("WindowManager.CloseAll", [&] { window->Close(); });
    m_backStack.clear();
    m_forgroundMainWindow = nullptr;
}

void WindowManager::Update() {
    // In a frame with the back key, no window gets its OnUpdate.
    if (engine::Input::backKeyDown())
        OnBackKey();
    else
        ForEachShown(&WindowScriptBase::OnUpdate);
}

void WindowManager::OnBackKey() {
    if (ScreenShieldController::isShelterShown())
        return TipCriticalErrorWindow::ShowQuitAppTip();
    if (m_shownWindows.empty() || WindowScriptBase::isDoingBack())
        return;
    // Set before OnBack, so that the window can clear it in there, or by opening another. The key
    // goes to the window shown longest, and the copy keeps that one alive if it closes itself.
    WindowScriptBase::setIsDoingBack(true);
    WindowPtr(m_shownWindows.front())->OnBack();
}

void WindowManager::LateUpdate() {
    ForEachShown(&WindowScriptBase::OnLateUpdate);
}

void WindowManager::OnApplicationFocus(bool hasFocus) {
    ForEachShown([hasFocus](WindowScriptBase& window) { window.OnApplicationFocus(hasFocus); });
}

void WindowManager::OnApplicationPause(bool paused) {
    ForEachShown([paused](WindowScriptBase& window) { window.OnApplicationPause(paused); });
}

void WindowManager::ForEachShown(const std::function<void(WindowScriptBase&)>& call) const {
    // The copy keeps the iteration valid while hooks open and close windows; one opened during the
    // pass waits for the next.
    for (const WindowPtr& window : std::vector(m_shownWindows)) {
        // An earlier window may have closed this one.
        if (window->isLoaded())
            call(*window);
    }
}
