/*
 * Carries messages both ways between the host and the module. Queued envelopes wait until the
 * module reads them, while what the module sends is printed at once and also kept, so that
 * TakeMatch can search it later.
 */
#include "tools/host/ConsoleBridge.h"

#include <algorithm>
#include <iostream>
#include <utility>

namespace {

// Pattern {"a": 1} matches {"a": 1, "b": 2}, but values that are not both objects, arrays
// included, must be equal as a whole.
bool Matches(const Json& value, const Json& pattern) {
    if (!value.is_object() || !pattern.is_object())
        return value == pattern;
    for (const auto& wanted : pattern.items()) {
        if (!value.contains(wanted.key()) || !Matches(value[wanted.key()], wanted.value()))
            return false;
    }
    return true;
}

} // namespace

void ConsoleBridge::Print(Json line) {
    std::cout << line.dump() << std::endl;
    m_unmatched.push_back(std::move(line));
}

std::optional<Json> ConsoleBridge::TakeMatch(const Json& pattern) {
    const auto match = std::ranges::find_if(m_unmatched, [&](const Json& line) { return Matches(line, pattern); });
    if (match == m_unmatched.end())
        return std::nullopt;
    Json line = std::move(*match);
    // Drops the match and everything before it, so the next search starts after it.
    m_unmatched.erase(m_unmatched.begin(), match + 1);
    return line;
}

std::vector<corvanta::PageEvent> ConsoleBridge::ReadEvents() {
    return std::exchange(m_queued, {});
}

void ConsoleBridge::onEvent(int /*eventType*/, const std::string& envelope,
                            const std::optional<std::string>& /*unused*/) {
    std::cout << envelope << std::endl;
    m_unmatched.push_back(Json::parse(envelope));
}

void ConsoleBridge::onQuitRequested() {
    m_quitRequested = true;
    Print({{"event", "onQuitRequested"}});
}
