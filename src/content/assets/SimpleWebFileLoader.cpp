/*
 * Downloads one file and keeps itself alive while it does so, through references held by the
 * transfer's closure and by the network restore listing. StartLoad sends a request, and
 * OnTransferEnded decides between a quiet second try, a tip with a wait for the user, and the end.
 * A restore confirmation leads back to StartLoad. The caller's callback runs only on the paths
 * that end the load, after GiveupLoad has taken the listing away.
 */
#include "content/assets/SimpleWebFileLoader.h"

#include "io/Stream.h"
#include "net/WebRequest.h"
#include "ui/TipCriticalErrorWindow.h"

namespace AModules {

using NetHub::NetErrorType;

void SimpleWebFileLoader::AsyncLoad(const std::string& url, StreamCallback callback) {
    MakeRef<SimpleWebFileLoader>(url, std::move(callback))->StartLoad(false);
}

// A null stream becomes nullopt and still reaches the callback. The try covers both reading the
// text and the callback itself, so an exception from either is logged and raises the relogin box.
void SimpleWebFileLoader::AsyncLoadTextFile(const std::string& url, TextCallback callback) {
    AsyncLoad(url, [url, callback = std::move(callback)](const Ref<AIO::Stream>& stream) {
        try {
            callback(stream ? stream->AsText() : std::nullopt);
        } catch (...) {
            Log::Error("SimpleWebFileLoader.AsyncLoadTextFile failed:{} error:{}", url, engine::Describe().message);
            TipCriticalErrorWindow::ShowCurrentError("NetGeneralError",
                                                     TipCriticalErrorWindow::ActionType::Relogin_QuitApp);
        }
    });
}

SimpleWebFileLoader::SimpleWebFileLoader(std::string url, StreamCallback callback)
    : _GetUrl(std::move(url)), m_callback(std::move(callback)) {}

// `isRetry` travels with the request and returns as `wasRetry`, which limits the quiet repeat
// after a timeout to one.
void SimpleWebFileLoader::StartLoad(bool isRetry) {
    const auto request = MakeRef<ANet::HttpGetRequest>(_GetUrl);
    // The closure holds the loader, which nothing else may own after AsyncLoad returns, and the
    // request, whose response is read when the transfer ends.
    request->Send([self = Ref<SimpleWebFileLoader>(this), request, isRetry](NetErrorType outcome) {
        self->OnTransferEnded(*request, outcome, isRetry);
    });
    m_inFlight = true;
    m_round = NetHub::CurrentRound();
}

void SimpleWebFileLoader::OnTransferEnded(const ANet::WebRequest& request, NetErrorType outcome, bool wasRetry) {
    m_inFlight = false;
    // A first timeout is repeated without a tip. If the repeat times out too, `wasRetry` is true
    // and the switch below shows the tip; the load that the user then confirms starts with false
    // and so has its own quiet repeat.
    if (outcome == NetErrorType::Timeout && !wasRetry) {
        StartLoad(true);
        return;
    }
    switch (outcome) {
    case NetErrorType::NetNotReachable:
    case NetErrorType::ServerDown:
    case NetErrorType::NetTransferError:
    case NetErrorType::Timeout:
        // Tested with the round that StartLoad noted; when it holds, the load starts again at
        // once, with neither a listing nor a tip.
        if (NetHub::MissedItsRestart(m_round)) {
            StartLoad(false);
            return;
        }
        // Listed before the tip goes up, so that a confirmation finds this loader. The callback
        // stays unused, because the load has not ended.
        SetNetRetryListener();
        NetHub::ShowNetErrorTip(outcome);
        return;
    case NetErrorType::Ok:
    case NetErrorType::Shutdown:
    // The transport has logged why, and a caller that gets nothing raises its own box.
    case NetErrorType::Rejected: GiveupLoad(); break;
    default:
        // The listing goes first, so confirming the tip below cannot restart a load that is about
        // to report its end.
        GiveupLoad();
        if (outcome != NetErrorType::OutOfMemory)
            Log::Error("NetClient Not supported curl error:{0}", NetHub::NameOf(outcome));
        NetHub::ShowNetErrorTip(outcome);
        break;
    }
    // Taking the callback out of the member means it can run only once, and what it captured is
    // released when this block ends.
    if (const StreamCallback callback = std::exchange(m_callback, {}))
        callback(outcome == NetErrorType::Ok ? request.GetResponseAsStream() : nullptr);
}

void SimpleWebFileLoader::SetNetRetryListener() {
    // The listing stays through all restarts, so a load that fails three times is still listed
    // once and starts one transfer per confirmation.
    if (_NetRetryCallback != 0)
        return;
    _NetRetryCallback = NetHub::OnNetTryRestoreCallbacks().Add([self = Ref<SimpleWebFileLoader>(this)] {
        // Another party's tip can be confirmed while our restarted transfer is under way.
        if (!self->m_inFlight)
            self->StartLoad(false);
    });
}

// Zeroing the member while removing the listing lets a later SetNetRetryListener add a new one. It
// also drops the reference that the listed closure holds on the loader.
void SimpleWebFileLoader::GiveupLoad() {
    NetHub::OnNetTryRestoreCallbacks().Remove(std::exchange(_NetRetryCallback, 0));
}

} // namespace AModules
