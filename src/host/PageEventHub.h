#pragma once

#include <optional>
#include <string>

/// The event queue between the host and the module. Main thread only.
namespace PageEventHub {

/// Only NativeInvoke is handled or sent.
enum class EventType {
    FinishedLoading,
    FinishedLoadingWithError,
    PageClosed,
    BackButtonPressed,
    AsyncResponse,
    JSNotify,
    NavigateByKolmar,
    BrowserFragmentPaused,
    BrowserFragmentStarted,
    AppNotify,
    NativeInvoke,
};

/// Dispatches what the host has queued, in order; true when there was anything. May be entered from inside a command.
/// An error leaves the poll; the rest of its batch then comes first in the next one.
bool ReadAndDispatchPageEvents();

void DispatchPageEvent(EventType eventType, const std::string& browserId, const std::string& param1,
                       const std::string& param2);
void SentEventToApp(EventType eventType, const std::string& param1, const std::optional<std::string>& param2);

} // namespace PageEventHub
