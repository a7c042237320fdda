#pragma once

#include "core/HostBoxes.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>

/// The critical error box, which the host shows. Main thread only.
///
/// Raising it polls the host, so any command, a shutdown included, may run before the call returns.
namespace TipCriticalErrorWindow {

/// Logs `exception`, when there is one, and sends the box. Does nothing during a shutdown.
void ShowMe(const std::exception_ptr& exception, std::string content, ActionType actionType, Callback okCallback = {},
            Callback cancelCallback = {}, std::optional<std::string> customLabel = {});

/// The usual guard: ShowMe for the error being handled, with the text of the message key `key`.
void ShowCurrentError(const std::string& key, ActionType actionType);

/// Runs `step`; what it throws raises "GeneralError" with QuitApp.
void GuardWithGeneralError(const std::function<void()>& step);

/// "GeneralError", with an OK button that quits the application.
void ShowQuitAppTip(const std::exception_ptr& exception = {});

} // namespace TipCriticalErrorWindow
