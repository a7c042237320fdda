#include "tessil/net/HttpTransfer.h"

#include "tessil/core/Environment.h"

#include <fmt/format.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>

namespace tessil {
namespace {

constexpr const char* kProtocols = "http,https";
constexpr long kMaxRedirects = 5;
/// Streams count their bytes in 32 signed bits.
constexpr std::size_t kMaxBodySize = std::numeric_limits<std::int32_t>::max();
/// Servers commonly refuse longer header lines, and a value this long is no token that anyone issued.
constexpr std::size_t kMaxHeaderValueSize = 8 * 1024;

constexpr long kUnauthorized = 401;
constexpr long kRequestTimeout = 408;
constexpr long kTooManyRequests = 429;

template <class T>
T Info(CURL* handle, CURLINFO what) {
    T value{};
    curl_easy_getinfo(handle, what, &value);
    return value;
}

/// 0 without the header; none when it is not a number.
std::optional<std::uint32_t> ServerErrorCode(CURL* handle) {
    curl_header* header = nullptr;
    if (curl_easy_header(handle, "X-Error-Code", 0, CURLH_HEADER, -1, &header) != CURLHE_OK)
        return 0;
    const std::string_view text = header->value;
    std::uint32_t code = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), code);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return code;
}

/// Loopback, and the hosts that the environment names: setting the list makes libcurl ignore the environment's.
std::string HostsWithoutProxy() {
    const char* named = std::getenv("no_proxy");
    if (!named)
        named = std::getenv("NO_PROXY");
    const std::string hosts = named ? named : "";
    // The wildcard counts only when it stands alone.
    return hosts == "*" ? hosts : "localhost,127.0.0.1,::1," + hosts;
}

NetError OutcomeOfStatus(long status) {
    switch (status / 100) {
    case 2: return NetError::Ok;
    case 4:
        // A server that is busy, or that gave up waiting for us, may take the same request later.
        if (status == kRequestTimeout || status == kTooManyRequests)
            return NetError::ServerDown;
        // The token-expired notice has gone out for this one.
        return status == kUnauthorized ? NetError::Unknown : NetError::Rejected;
    case 5: return NetError::ServerDown;
    default: return NetError::Unknown;
    }
}

std::string_view NameOf(NetError outcome) {
    static constexpr std::string_view kNames[] = {"Ok",      "NetNotReachable", "ServerDown", "NetTransferError",
                                                  "Timeout", "OutOfMemory",     "Shutdown",   "Unknown",
                                                  "Rejected"};
    const auto index = static_cast<std::size_t>(outcome);
    return index < std::size(kNames) ? kNames[index] : "another error";
}

/// Leaves out the query, which is not the log's business.
std::string_view ServicePath(std::string_view url) {
    return url.substr(0, url.find_first_of("?#"));
}

} // namespace

HttpTransfer::HttpTransfer(HttpRequest request) : m_request(std::move(request)) {
    if (!m_handle)
        throw std::bad_alloc();
    // Without a scheme libcurl would guess one, and take a bare service path for a host name.
    if (m_request.url.find("://") == std::string::npos)
        Refuse(NetError::Unknown, "The URL has no scheme");
    for (const auto& [key, value] : m_request.headers)
        AddHeader(key, value);

    CURL* curl = handle();
    curl_easy_setopt(curl, CURLOPT_URL, m_request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kProtocols);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, HostsWithoutProxy().c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBodyBytes);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    if (isDownload()) {
        // Only here: a redirected POST would hand the session and the token to whoever the server names.
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    } else {
        AddHeader("Content-Type", "application/octet-stream");
        AddHeader("Expect", "");
        const void* body = m_request.body->empty() ? static_cast<const void*>("") : m_request.body->data();
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_request.body->size()));
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, m_headers.get());
}

// libcurl leaves out a header whose value is empty, its own "Expect" included.
void HttpTransfer::AddHeader(const std::string& key, const std::string& value) {
    // A line break would let a value add headers of its own, or end the head and start a body.
    if (key.empty() || key.find_first_of(":\r\n") != std::string::npos)
        Refuse(NetError::Rejected, "A header name is empty or malformed");
    if (value.find_first_of("\r\n") != std::string::npos)
        Refuse(NetError::Rejected, fmt::format("The value of the header \"{}\" holds a line break", key));
    if (value.size() > kMaxHeaderValueSize) {
        Refuse(NetError::Rejected, fmt::format("The value of the header \"{}\" is {} bytes long, more than {}", key,
                                               value.size(), kMaxHeaderValueSize));
    }
    const std::string line = key + ": " + value;
    curl_slist* list = curl_slist_append(m_headers.get(), line.c_str());
    if (!list)
        throw std::bad_alloc();
    if (!m_headers)
        m_headers.reset(list);
}

void HttpTransfer::Refuse(NetError outcome, const std::string& reason) const {
    throw RefusedRequest(outcome, fmt::format("{}, so the request to {} is not sent", reason, m_request.url));
}

std::size_t HttpTransfer::OnBodyBytes(char* bytes, std::size_t size, std::size_t count, void* self) noexcept {
    auto& body = static_cast<HttpTransfer*>(self)->m_body;
    const std::size_t length = size * count;
    if (length > kMaxBodySize - body.size())
        return CURL_WRITEFUNC_ERROR;
    try {
        body.insert(body.end(), bytes, bytes + length);
    } catch (const std::bad_alloc&) {
        return CURL_WRITEFUNC_ERROR;
    }
    return length;
}

bool HttpTransfer::HasStalled() {
    const curl_off_t moved = Info<curl_off_t>(handle(), CURLINFO_SIZE_UPLOAD_T) +
                             Info<long>(handle(), CURLINFO_HEADER_SIZE) + static_cast<curl_off_t>(m_body.size());
    if (moved != m_bytesMoved) {
        m_bytesMoved = moved;
        m_lastProgress = Clock::now();
    }
    return Clock::now() - m_lastProgress >= m_request.timeout;
}

NetError HttpTransfer::OutcomeOf(CURLcode result) const {
    switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return NetError::NetNotReachable;
    case CURLE_COULDNT_CONNECT: {
        const long cause = Info<long>(handle(), CURLINFO_OS_ERRNO);
        const bool noRoute = cause == ENETDOWN || cause == ENETUNREACH || cause == EHOSTUNREACH;
        return noRoute ? NetError::NetNotReachable : NetError::ServerDown;
    }
    case CURLE_OPERATION_TIMEDOUT: return NetError::Timeout;
    case CURLE_OUT_OF_MEMORY:
    case CURLE_WRITE_ERROR: return NetError::OutOfMemory;
    // Trying these again cannot help.
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_TOO_MANY_REDIRECTS: return NetError::Unknown;
    default: return NetError::NetTransferError;
    }
}

HttpResponse HttpTransfer::Finish(CURLcode result) {
    const auto fail = [this](NetError outcome, std::string_view cause) {
        LogError(fmt::format("{} {} failed: {} ({})", isDownload() ? "GET" : "POST", ServicePath(m_request.url),
                             NameOf(outcome), cause));
        return HttpResponse(outcome);
    };
    if (result != CURLE_OK)
        return fail(OutcomeOf(result), curl_easy_strerror(result));
    const long status = Info<long>(handle(), CURLINFO_RESPONSE_CODE);
    if (status / 100 != 2)
        LogError(fmt::format("The server answered {} to {}", status, m_request.url));
    const auto errorCode = ServerErrorCode(handle());
    if (!errorCode)
        return fail(NetError::NetTransferError, "its error code is not a number");

    HttpResponse response(OutcomeOfStatus(status));
    response.status = status;
    response.errorCode = *errorCode;
    if (response.outcome == NetError::Ok)
        response.body = std::move(m_body);
    return response;
}

} // namespace tessil
