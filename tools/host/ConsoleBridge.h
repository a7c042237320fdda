#pragma once

#include "corvanta/HostBridge.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <optional>

using Json = nlohmann::ordered_json;

/// The host's side of the channel: queues envelopes for the module, and prints what it sends as JSON lines.
class ConsoleBridge final : public corvanta::HostBridge {
public:
    void Queue(std::string envelope) { m_queued.push_back({.param1 = std::move(envelope)}); }
    void Print(Json line);
    /// The first line later than the last match that has the keys and values of `pattern`, if any. A nested object of
    /// the pattern, too, may leave keys out.
    std::optional<Json> TakeMatch(const Json& pattern);

    bool quitRequested() const { return m_quitRequested; }

    std::vector<corvanta::PageEvent> ReadEvents() override;
    void onEvent(int eventType, const std::string& envelope, const std::optional<std::string>& unused) override;
    void onAttachContext() override { Print({{"event", "onAttachContext"}}); }
    void on3DInitialized() override { Print({{"event", "on3DInitialized"}}); }
    void onDetachContext() override { Print({{"event", "onDetachContext"}}); }
    void onApplicationFocus(bool hasFocus) override { Print({{"event", "onApplicationFocus"}, {"value", hasFocus}}); }
    void onApplicationPause(bool paused) override { Print({{"event", "onApplicationPause"}, {"value", paused}}); }
    void onQuitRequested() override;

private:
    std::vector<corvanta::PageEvent> m_queued;
    /// What was printed after the last match.
    std::deque<Json> m_unmatched;
    bool m_quitRequested = false;
};
