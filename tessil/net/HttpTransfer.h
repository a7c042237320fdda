#pragma once

#include "tessil/net/HttpClient.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace tessil {

/// A request that is not sent. The text says why and where to, and shows no header value.
class RefusedRequest : public std::invalid_argument {
public:
    RefusedRequest(NetError result, const std::string& reason) : std::invalid_argument(reason), outcome(result) {}

    NetError outcome;
};

/// One request on one libcurl handle. Lives on the transfer thread.
class HttpTransfer {
public:
    /// Throws RefusedRequest for a request that must not be sent.
    explicit HttpTransfer(HttpRequest request);
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    CURL* handle() const { return m_handle.get(); }
    bool isDownload() const { return !m_request.body; }

    /// True once no byte has moved either way for the request's time-out. Call it regularly.
    bool HasStalled();
    /// Judges the transfer that libcurl ended with `result`, and logs it when it failed.
    HttpResponse Finish(CURLcode result);

private:
    using Clock = std::chrono::steady_clock;

    static std::size_t OnBodyBytes(char* bytes, std::size_t size, std::size_t count, void* self) noexcept;
    void AddHeader(const std::string& key, const std::string& value);
    [[noreturn]] void Refuse(NetError outcome, const std::string& reason) const;
    NetError OutcomeOf(CURLcode result) const;

    HttpRequest m_request;
    std::vector<std::uint8_t> m_body;
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> m_headers{nullptr, curl_slist_free_all};
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> m_handle{curl_easy_init(), curl_easy_cleanup};
    curl_off_t m_bytesMoved = 0;
    Clock::time_point m_lastProgress = Clock::now();
};

} // namespace tessil
