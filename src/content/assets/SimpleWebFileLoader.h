#pragma once

#include "core/Types.h"
#include "net/NetHub.h"

#include <optional>
#include <string>

namespace AIO {
class Stream;
}
namespace ANet {
class WebRequest;
}

namespace AModules {

/// Fetches one file with a plain GET and calls back once. After a network error it raises the network error tip and
/// tries again on each confirmation, for as long as it takes. Main thread only.
class SimpleWebFileLoader final : public ABase::ObjectReference {
public:
    /// Gets none when the load gave up or no body came.
    using StreamCallback = std::function<void(const Ref<AIO::Stream>&)>;
    using TextCallback = std::function<void(const std::optional<std::string>&)>;

    static void AsyncLoad(const std::string& url, StreamCallback callback);
    static void AsyncLoadTextFile(const std::string& url, TextCallback callback);

    SimpleWebFileLoader(std::string url, StreamCallback callback);

private:
    void StartLoad(bool isRetry);
    void OnTransferEnded(const ANet::WebRequest& request, NetHub::NetErrorType outcome, bool wasRetry);
    void SetNetRetryListener();
    void GiveupLoad();

    std::string _GetUrl;
    StreamCallback m_callback;
    /// 0 while none is listed. The listed callback and the transfer in flight are what hold the loader.
    NetHub::RestoreCallbacks::Listing _NetRetryCallback = 0;
    bool m_inFlight = false;
    /// Taken when the last transfer started.
    NetHub::Round m_round = 0;
};

} // namespace AModules
