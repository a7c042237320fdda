#include "host/PageEventHub.h"

#include "core/Types.h"
#include "engine/platform/Application.h"
#include "host/SdkClient.h"

#include <iterator>

namespace PageEventHub {

namespace {

/// Events that were taken from the host but not dispatched, because an earlier one of their batch failed.
struct Backlog {
    std::vector<engine::PageEvent> events;
};

} // namespace

bool ReadAndDispatchPageEvents() {
    std::vector<engine::PageEvent> batch = engine::Application::host().ReadEvents();
    std::vector<engine::PageEvent>& backlog = Global<Backlog>().events;
    batch.insert(batch.begin(), backlog.begin(), backlog.end());
    backlog.clear();

    for (auto event = batch.begin(); event != batch.end(); ++event) {
        try {
            DispatchPageEvent(static_cast<EventType>(event->eventType), event->browserId, event->param1, event->param2);
        } catch (...) {
            // Ahead of what an inner poll may have left, which the host queued later.
            backlog.insert(backlog.begin(), std::next(event), batch.end());
            throw;
        }
    }
    return !batch.empty();
}

void DispatchPageEvent(EventType eventType, const std::string& /*browserId*/, const std::string& param1,
                       const std::string& /*param2*/) {
    if (eventType == EventType::NativeInvoke)
        SdkApp::SdkClient::HandleSdkInvoke(param1);
}

void SentEventToApp(EventType eventType, const std::string& param1, const std::optional<std::string>& param2) {
    engine::Application::host().onEvent(static_cast<int>(eventType), param1, param2);
}

} // namespace PageEventHub
