#include "tessil/net/HttpClient.h"

#include "tessil/core/Environment.h"
#include "tessil/net/HttpTransfer.h"

#include <algorithm>
#include <list>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace tessil {
namespace {

/// An avatar asks for dozens of files at once; the rest wait their turn, and their time-outs with them.
constexpr int kMaxParallelDownloads = 4;
constexpr int kStallCheckMilliseconds = 20;
constexpr int kIdleMilliseconds = 60'000;

/// Once in the process. It registers a cleanup at exit, and exit handlers run in reverse order: done when a client is
/// made (the transport's, as the library loads), that cleanup runs only after the client's destructor has stopped the
/// transfer thread.
CURLcode StartCurl() {
    static const CURLcode started = curl_global_init(CURL_GLOBAL_DEFAULT);
    return started;
}

CURLM* NewMultiHandle() {
    CURLM* multi = StartCurl() == CURLE_OK ? curl_multi_init() : nullptr;
    if (!multi)
        throw std::bad_alloc();
    return multi;
}

} // namespace

/// The transfer thread. Its one multi handle keeps connections open between transfers.
class HttpClient::Worker {
public:
    Worker() : m_thread([this](const std::stop_token& stop) { Run(stop); }) {}

    void Add(std::uint64_t id, HttpRequest request) {
        const std::scoped_lock lock(m_mutex);
        m_incoming.emplace_back(id, std::move(request));
        curl_multi_wakeup(m_multi.get());
    }

    void MoveAnswersTo(std::map<std::uint64_t, HttpResponse>& answers) {
        const std::scoped_lock lock(m_mutex);
        answers.merge(m_finished);
    }

private:
    void Run(const std::stop_token& stop) {
        const std::stop_callback wake(stop, [this] { curl_multi_wakeup(m_multi.get()); });
        while (!stop.stop_requested()) {
            StartQueued();
            int running = 0;
            curl_multi_perform(m_multi.get(), &running);
            if (!FinishEnded()) {
                curl_multi_poll(m_multi.get(), nullptr, 0,
                                m_active.empty() ? kIdleMilliseconds : kStallCheckMilliseconds, nullptr);
            }
        }
        for (const auto& [id, transfer] : m_active)
            curl_multi_remove_handle(m_multi.get(), transfer.handle());
        m_active.clear();
    }

    void StartQueued() {
        {
            const std::scoped_lock lock(m_mutex);
            m_queued.splice(m_queued.end(), m_incoming);
        }
        for (auto next = m_queued.begin(); next != m_queued.end();) {
            const auto downloads =
                std::ranges::count_if(m_active, [](const auto& entry) { return entry.second.isDownload(); });
            if (!next->second.body && downloads >= kMaxParallelDownloads) {
                ++next;
            } else {
                StartTransfer(next->first, std::move(next->second));
                next = m_queued.erase(next);
            }
        }
    }

    void StartTransfer(std::uint64_t id, HttpRequest request) {
        try {
            const HttpTransfer& transfer = m_active.try_emplace(id, std::move(request)).first->second;
            if (curl_multi_add_handle(m_multi.get(), transfer.handle()) != CURLM_OK)
                throw std::bad_alloc();
        } catch (const RefusedRequest& refusal) {
            LogError(refusal.what());
            Publish(id, HttpResponse(refusal.outcome));
        } catch (const std::bad_alloc&) {
            Publish(id, HttpResponse(NetError::OutOfMemory));
        }
    }

    /// Returns whether any transfer ended, which may have made room for a queued one.
    bool FinishEnded() {
        std::map<CURL*, CURLcode> results;
        int left = 0;
        while (const CURLMsg* message = curl_multi_info_read(m_multi.get(), &left)) {
            if (message->msg == CURLMSG_DONE)
                results[message->easy_handle] = message->data.result;
        }
        for (auto next = m_active.begin(); next != m_active.end();) {
            auto& [id, transfer] = *next++;
            if (transfer.HasStalled())
                results.try_emplace(transfer.handle(), CURLE_OPERATION_TIMEDOUT);
            if (const auto result = results.find(transfer.handle()); result != results.end()) {
                curl_multi_remove_handle(m_multi.get(), transfer.handle());
                Publish(id, transfer.Finish(result->second));
            }
        }
        return !results.empty();
    }

    void Publish(std::uint64_t id, HttpResponse response) {
        m_active.erase(id);
        const std::scoped_lock lock(m_mutex);
        m_finished.emplace(id, std::move(response));
    }

    using Requests = std::list<std::pair<std::uint64_t, HttpRequest>>;

    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> m_multi{NewMultiHandle(), curl_multi_cleanup};

    std::mutex m_mutex; // Guards the next two.
    Requests m_incoming;
    std::map<std::uint64_t, HttpResponse> m_finished;

    Requests m_queued;
    std::map<std::uint64_t, HttpTransfer> m_active;
    std::jthread m_thread; // Last, so that it stops before anything it uses is destroyed.
};

HttpClient::HttpClient() {
    StartCurl();
}
HttpClient::~HttpClient() = default;

void HttpClient::Start(HttpRequest request, Completion completion) {
    if (!m_worker)
        m_worker = std::make_unique<Worker>();
    const std::uint64_t id = m_nextId++;
    m_waiting.emplace(id, std::move(completion));
    m_worker->Add(id, std::move(request));
}

void HttpClient::Refuse(NetError outcome, Completion completion) {
    const std::uint64_t id = m_nextId++;
    m_waiting.emplace(id, std::move(completion));
    m_answers.emplace(id, HttpResponse(outcome));
}

void HttpClient::AbortAll() {
    m_worker.reset();
    for (const auto& [id, completion] : m_waiting)
        m_answers.insert_or_assign(id, HttpResponse(NetError::Shutdown));
}

void HttpClient::DropAll() {
    m_worker.reset();
    m_answers.clear();
    m_waiting.clear();
}

bool HttpClient::WaitForAnswers() {
    for (bool waited = false;; waited = true) {
        if (m_worker)
            m_worker->MoveAnswersTo(m_answers);
        if (std::ranges::all_of(m_waiting, [this](const auto& entry) { return m_answers.contains(entry.first); }))
            return waited;
        // A transfer ends by an answer or by its own time-out.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void HttpClient::DeliverAnswers() {
    if (m_worker)
        m_worker->MoveAnswersTo(m_answers);
    // Transfers that a completion starts have higher ids and wait for the next call, so a retry cannot spin here.
    const std::uint64_t end = m_nextId;
    while (!m_answers.empty() && m_answers.begin()->first < end) {
        auto answer = m_answers.extract(m_answers.begin());
        const auto completion = m_waiting.extract(answer.key());
        completion.mapped()(std::move(answer.mapped()));
    }
}

} // namespace tessil
