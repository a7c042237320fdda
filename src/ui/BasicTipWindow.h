#pragma once

#include <functional>
#include <optional>
#include <string>

enum class BasicTipActionType { Ok, Retry_Ignore, Ok_Cancel };

/// The message box, which the host shows. Main thread only.
namespace BasicTipWindow {

using Text = std::optional<std::string>;

/// Sends the box, also during a shutdown. The host is not polled.
void ShowDialog(BasicTipActionType actionType, Text content, Text title = {}, Text okLabel = {}, Text cancelLabel = {},
                std::function<void()> okAction = {}, std::function<void()> cancelAction = {});

} // namespace BasicTipWindow
