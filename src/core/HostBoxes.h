#pragma once

#include <exception>
#include <functional>
#include <string>

/// What the user may do in the critical error box.
namespace TipCriticalErrorWindow {

enum class ActionType { QuitApp, Relogin_QuitApp, Retry_QuiApp, CustomCallback };

/// Runs when the user presses its button; it is given a completion, which it may call.
using Callback = std::function<void(const std::function<void()>& completion)>;

} // namespace TipCriticalErrorWindow

/// The host's boxes, as the foundation raises them. They belong to the user interface, which lies above, and which
/// installs them at start-up. Until then a message key is its own text and a box is only logged. Main thread only, but
/// for Text.
namespace HostBoxes {

struct Installation {
    std::string (*text)(const std::string& key);
    /// Polls the host, so any command, a shutdown included, may run before it returns.
    void (*critical)(const std::exception_ptr& exception, std::string content,
                     TipCriticalErrorWindow::ActionType actionType, TipCriticalErrorWindow::Callback okCallback);
    /// The message box with an OK button; the host is not polled.
    void (*message)(std::string content);
};

void Install(const Installation& boxes);

/// The text of a message key.
std::string Text(const std::string& key);
void ShowCritical(const std::exception_ptr& exception, std::string content,
                  TipCriticalErrorWindow::ActionType actionType, TipCriticalErrorWindow::Callback okCallback = {});
void ShowMessage(std::string content);

} // namespace HostBoxes
