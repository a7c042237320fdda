#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

/// Where network errors meet the user: at most one tip at a time, whose confirmation restarts whatever waits for the
/// network. Main thread only.
namespace AModules::NetHub {

/// How a transfer ended.
enum class NetErrorType : std::uint32_t {
    Ok,
    NetNotReachable,
    ServerDown,
    NetTransferError,
    Timeout,
    OutOfMemory,
    Shutdown,
    Unknown,
    /// The server turned the request down, or it cannot be sent as it stands. Another try would fail alike.
    Rejected
};

/// The enumerator's name, or the number when it has none.
std::string NameOf(NetErrorType type);

using OnNetTryRestoreCallback = std::function<void()>;

class RestoreCallbacks {
public:
    /// Names one listing. Never 0.
    using Listing = std::uint64_t;

    [[nodiscard]] Listing Add(OnNetTryRestoreCallback callback);
    /// Does nothing for a listing that is not there.
    void Remove(Listing listing);
    /// Runs the callbacks in the order of their adding, except those that an earlier one adds or removes.
    void Invoke() const;

private:
    std::map<Listing, OnNetTryRestoreCallback> m_callbacks;
    Listing m_lastListing = 0;
};

/// What runs when the tip is confirmed.
RestoreCallbacks& OnNetTryRestoreCallbacks();

/// True from a tip until its confirmation, and from Shutdown until the next start-up.
bool isErrorTipShown();
void setIsErrorTipShown(bool shown);

/// Counts the tips confirmed so far. A transfer takes the count when it starts.
using Round = std::uint64_t;
Round CurrentRound();
/// Whether a transfer that started in `round` and has failed in a way worth another try goes again at once. So it does
/// when a tip has been confirmed since it started and no other is up: had it failed a little sooner, that confirmation
/// would have restarted it. Otherwise it waits for the tip, which ShowNetErrorTip raises where none is up.
bool MissedItsRestart(Round round);

/// Raises the message box for an error that is worth another try, and nothing for Shutdown. Does nothing while a tip is
/// up. For the rest it is ShowGivenUpTip: a box that cannot be confirmed must not hold back what is asked after it.
void ShowNetErrorTip(NetErrorType type);
/// Raises the quit box for one transfer that has been given up, and holds no other back. Does nothing while a tip is up
/// or this box has been raised already.
void ShowGivenUpTip();
/// Raises the box "NetGeneralError", with a new login or quit, for a download that the server turned down. Shares the
/// quit box's guard, so that one failed load raises one box however many of its files meet the answer.
void ShowTurnedDownTip();

} // namespace AModules::NetHub
