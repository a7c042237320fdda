#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tessil {

/// How a transfer ended. The numbers cross the library's interface.
enum class NetError : std::uint32_t {
    Ok,
    NetNotReachable,
    ServerDown,
    NetTransferError,
    Timeout,
    OutOfMemory,
    Shutdown,
    Unknown,
    /// The server turned the request down, or it cannot be sent as it stands: the same request would fail again.
    Rejected
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string url;
    HttpHeaders headers;
    std::shared_ptr<const std::vector<std::uint8_t>> body; ///< A POST with it, a GET without.
    std::chrono::duration<double> timeout{};               ///< The longest time in which no byte moves.
};

struct HttpResponse {
    explicit HttpResponse(NetError result) : outcome(result) {}

    NetError outcome;
    long status = 0;
    std::uint32_t errorCode = 0;
    std::vector<std::uint8_t> body; ///< Empty unless the outcome is Ok.
};

/// Runs transfers on a thread of its own and gives each exactly one answer, from DeliverAnswers. Main thread only:
/// completions, and whatever they hold, never leave it.
class HttpClient {
public:
    using Completion = std::function<void(HttpResponse)>;

    HttpClient();
    ~HttpClient();

    void Start(HttpRequest request, Completion completion);
    /// Answers a request that is not to be sent at all.
    void Refuse(NetError outcome, Completion completion);
    /// Closes every connection; whatever has not been delivered yet will be answered with Shutdown.
    void AbortAll();
    /// The same, but nothing will be answered.
    void DropAll();
    /// Blocks until every request started so far has its answer, which DeliverAnswers then delivers. True when one had
    /// none yet.
    bool WaitForAnswers();
    /// Delivers the answers that were in when it was called. A completion may call any operation of the client.
    void DeliverAnswers();

private:
    class Worker;

    std::unique_ptr<Worker> m_worker;
    std::uint64_t m_nextId = 0;
    std::map<std::uint64_t, Completion> m_waiting;
    std::map<std::uint64_t, HttpResponse> m_answers;
};

} // namespace tessil
