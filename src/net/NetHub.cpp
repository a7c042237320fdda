#include "net/NetHub.h"

#include "core/Types.h"
#include "ui/BasicTipWindow.h"
#include "ui/BootStringTable.h"
#include "ui/TipCriticalErrorWindow.h"

#include <array>

namespace AModules::NetHub {

namespace {

struct State {
    RestoreCallbacks restoreCallbacks;
    bool isErrorTipShown = false;
    bool isGivenUpTipShown = false;
    Round round = 0;
};

void Restore() {
    // Cleared first, so that a party which fails again at once can raise a new tip.
    setIsErrorTipShown(false);
    ++Global<State>().round;
    OnNetTryRestoreCallbacks().Invoke();
}

void ShowConfirmableTip(const std::string& key) {
    if (!std::exchange(Global<State>().isErrorTipShown, true))
        BasicTipWindow::ShowDialog(BasicTipActionType::Ok, BootStringTable::Get(key), {}, {}, {}, Restore);
}

} // namespace

std::string NameOf(NetErrorType type) {
    static constexpr std::array kNames = {"Ok",          "NetNotReachable", "ServerDown", "NetTransferError", "Timeout",
                                          "OutOfMemory", "Shutdown",        "Unknown",    "Rejected"};
    const auto index = static_cast<std::size_t>(type);
    return index < kNames.size() ? kNames[index] : std::to_string(index);
}

RestoreCallbacks::Listing RestoreCallbacks::Add(OnNetTryRestoreCallback callback) {
    m_callbacks.emplace(++m_lastListing, std::move(callback));
    return m_lastListing;
}

void RestoreCallbacks::Remove(Listing listing) {
    // Extracted, not erased: the callback may hold the last reference on a party that removes listings as it goes.
    m_callbacks.extract(listing);
}

void RestoreCallbacks::Invoke() const {
    for (const auto& [listing, callback] : std::map(m_callbacks)) {
        if (m_callbacks.contains(listing))
            callback();
    }
}

RestoreCallbacks& OnNetTryRestoreCallbacks() {
    return Global<State>().restoreCallbacks;
}

bool isErrorTipShown() {
    return Global<State>().isErrorTipShown;
}

void setIsErrorTipShown(bool shown) {
    Global<State>().isErrorTipShown = shown;
    if (!shown)
        Global<State>().isGivenUpTipShown = false;
}

Round CurrentRound() {
    return Global<State>().round;
}

bool MissedItsRestart(Round round) {
    return round != CurrentRound() && !isErrorTipShown();
}

void ShowNetErrorTip(NetErrorType type) {
    switch (type) {
    case NetErrorType::NetNotReachable: ShowConfirmableTip("NetNotAvailable"); break;
    case NetErrorType::ServerDown:
    case NetErrorType::NetTransferError:
    case NetErrorType::Timeout: ShowConfirmableTip("NetGeneralError"); break;
    case NetErrorType::Shutdown: setIsErrorTipShown(true); break;
    default: ShowGivenUpTip(); break;
    }
}

void ShowGivenUpTip() {
    if (!isErrorTipShown() && !std::exchange(Global<State>().isGivenUpTipShown, true))
        TipCriticalErrorWindow::ShowQuitAppTip();
}

void ShowTurnedDownTip() {
    if (!isErrorTipShown() && !std::exchange(Global<State>().isGivenUpTipShown, true))
        TipCriticalErrorWindow::ShowMe({}, BootStringTable::Get("NetGeneralError"),
                                       TipCriticalErrorWindow::ActionType::Relogin_QuitApp);
}

} // namespace AModules::NetHub
