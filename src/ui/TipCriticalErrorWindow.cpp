/*
 * Logs an error, sends the critical error box to the host and then polls the host's page events.
 * The other functions all end in ShowMe and supply the current exception, a text looked up by key
 * or an OK button that quits.
 */
#include "ui/TipCriticalErrorWindow.h"

#include "core/ModuleShutdown.h"
#include "core/Types.h"
#include "engine/platform/Application.h"
#include "host/PageEventHub.h"
#include "host/SdkClient.h"
#include "ui/BootStringTable.h"
#include "ui/BoxInvokes.h"

namespace TipCriticalErrorWindow {

void ShowMe(const std::exception_ptr& exception, std::string content, ActionType actionType, Callback okCallback,
            Callback cancelCallback, std::optional<std::string> customLabel) {
    // A shutdown drops the log entry along with the box.
    if (ModuleShutdown::isShutdowning())
        return;
    if (exception) {
        const engine::ErrorReport report = engine::Describe(exception);
        Log::Error("TipCriticalErrorWindow.ShowMe exception Message:{0}, stack:{1}", report.message, report.stack);
    }

    const auto box = std::make_shared<SdkInvokes::CriticalErrorBoxInvoke>();
    box->actionType = actionType;
    box->content = std::move(content);
    box->customLabel = std::move(customLabel);
    box->okCallback = std::move(okCallback);
    box->cancelCallback = std::move(cancelCallback);
    SdkApp::SdkClient::InvokePeer(box);

    // The callers are error handlers themselves, with clean-up still to do: a bad envelope must not unwind them.
    Log::Guard("TipCriticalErrorWindow.ShowMe", PageEventHub::ReadAndDispatchPageEvents);
}

void ShowCurrentError(const std::string& key, ActionType actionType) {
    // Outside a catch block the current exception is null, and the box goes out without a log
    // entry.
    ShowMe(std::current_exception(), BootStringTable::Get(key), actionType);
}

void GuardWithGeneralError(const Action& step) {
    try {
        // The error ends here, so the caller carries on as it does after a success.
        step();
    } catch (...) {
        ShowCurrentError("GeneralError", ActionType::QuitApp);
    }
}

void ShowQuitAppTip(const std::exception_ptr& exception) {
    // The callback ignores its continuation, as nothing is to follow the quit.
    ShowMe(exception, BootStringTable::Get("GeneralError"), ActionType::QuitApp,
           [](const Action&) { engine::Application::Quit(); });
}

} // namespace TipCriticalErrorWindow
