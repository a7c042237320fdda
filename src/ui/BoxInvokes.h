#pragma once

#include "host/SdkInvokeBase.h"
#include "ui/BasicTipWindow.h"
#include "ui/TipCriticalErrorWindow.h"

namespace SdkInvokes {

/// The call that has the host show the critical error box.
class CriticalErrorBoxInvoke final : public SdkInvokeBase {
public:
    CriticalErrorBoxInvoke() : SdkInvokeBase("CriticalErrorBox", "Show", true) {}

    Json BuildInvokeBody() const override;
    void HandleInvoke(const Json& body) override;

    TipCriticalErrorWindow::ActionType actionType{};
    std::string content;
    std::optional<std::string> customLabel;
    TipCriticalErrorWindow::Callback okCallback, cancelCallback;
};

/// The call that has the host show the message box.
class MessageBoxInvoke final : public SdkInvokeBase {
public:
    MessageBoxInvoke() : SdkInvokeBase("MessageBox", "Show", true) {}

    Json BuildInvokeBody() const override;
    void HandleInvoke(const Json& body) override;

    BasicTipActionType actionType{};
    BasicTipWindow::Text content, title, okLabel, cancelLabel;
    std::function<void()> okAction, cancelAction;
};

} // namespace SdkInvokes
