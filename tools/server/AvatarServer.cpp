#include "tools/server/AvatarServer.h"

#include "tools/server/Services.h"

#include <fmt/format.h>
#include <httplib.h>
#include <sys/socket.h>

#include <charconv>
#include <condition_variable>
#include <filesystem>

namespace server {
namespace {

constexpr const char* kLoopback = "127.0.0.1";
constexpr const char* kBinary = "application/octet-stream";
/// An open or stalled connection occupies a thread.
constexpr std::size_t kThreads = 24;
/// Stopping waits for idle connections to run out.
constexpr int kKeepAliveSeconds = 1;
constexpr std::size_t kRequestsPerConnection = 1000;
constexpr std::size_t kMaxRequestSize = std::size_t{64} << 20;

Request Convert(const httplib::Request& http) {
    Request request{http.method, http.path, {http.params.begin(), http.params.end()}, {}, http.body, http.remote_port};
    for (auto [key, value] :
         std::vector<std::pair<std::string, std::string>>(http.headers.begin(), http.headers.end())) {
        // The library passes the peer's address along as headers.
        if (key.starts_with("REMOTE_"))
            continue;
        std::ranges::transform(key, key.begin(), [](unsigned char c) { return std::tolower(c); });
        request.headers[key] = value;
    }
    return request;
}

std::string Whole(const std::string& body) {
    return body;
}
std::string Nothing(const std::string& /*body*/) {
    return {};
}
std::string FirstHalf(const std::string& body) {
    return body.substr(0, body.size() / 2);
}
/// Inverts one byte in 64, so that what is wrong shows in every part of a file of any size.
std::string Garbled(const std::string& body) {
    std::string garbled = body;
    for (std::size_t i = garbled.size() / 128; i < garbled.size(); i += 64)
        garbled[i] = static_cast<char>(~garbled[i]);
    return garbled;
}

/// How a fault changes the answer on its way out.
struct Delivery {
    /// What is sent of the body.
    std::string (*sent)(const std::string& body);
    /// Whether the length of the whole body is announced, and the connection closed after what is sent.
    bool hangsUp;
};

Delivery DeliveryOf(Fault::Kind kind) {
    switch (kind) {
    case Fault::Kind::Drop:
    case Fault::Kind::Reset: return {Nothing, true};
    case Fault::Kind::CutShort: return {FirstHalf, true};
    case Fault::Kind::Halve: return {FirstHalf, false};
    case Fault::Kind::Garble: return {Garbled, false};
    case Fault::Kind::None:
    case Fault::Kind::Stall:
    case Fault::Kind::Reply: break;
    }
    return {Whole, false};
}

/// Announces `whole`, which must be longer than `part`, and hangs up after `part`.
void SendOnly(std::string part, std::size_t whole, httplib::Response& response) {
    response.set_content_provider(whole, kBinary,
                                  [part = std::move(part)](std::size_t, std::size_t, httplib::DataSink& sink) {
                                      sink.write(part.data(), part.size());
                                      return false;
                                  });
}

int PortOf(const sockaddr_storage& address) {
    switch (address.ss_family) {
    case AF_INET: return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    case AF_INET6: return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    default: return -1;
    }
}

/// The descriptor of this process's connection from `peerPort` to `port`; -1 when there is none.
int ConnectionOf(int port, int peerPort) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        int descriptor = -1;
        const std::string name = entry.path().filename();
        std::from_chars(name.data(), name.data() + name.size(), descriptor);
        sockaddr_storage local{}, peer{};
        socklen_t localSize = sizeof local, peerSize = sizeof peer;
        if (getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &localSize) == 0 &&
            getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0 && PortOf(local) == port &&
            PortOf(peer) == peerPort)
            return descriptor;
    }
    return -1;
}

/// Sends the peer a reset now. The descriptor stays open for the library, which finds it disconnected.
void Reset(int descriptor) {
    const linger abort = {.l_onoff = 1, .l_linger = 0};
    setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    // Disconnecting a connected socket resets it at once, as a close with no linger time would; closing is left to the
    // library, which still holds the descriptor.
    sockaddr unspecified{};
    unspecified.sa_family = AF_UNSPEC;
    connect(descriptor, &unspecified, sizeof unspecified);
}

} // namespace

class AvatarServer::Listener {
public:
    explicit Listener(Options options) : m_intercept(std::move(options.intercept)) {
        DataFolder data(options.root);
        Configure();
        m_port = options.port == 0 ? m_http.bind_to_any_port(kLoopback) : options.port;
        if (m_port < 0 || (options.port != 0 && !m_http.bind_to_port(kLoopback, m_port))) {
            throw std::runtime_error(fmt::format("cannot listen on port {}", options.port));
        }
        m_services.emplace(std::move(data), baseUrl(), std::move(options.token));
        m_thread = std::thread([this] { m_http.listen_after_bind(); });
        // The library ignores a stop that comes before it runs.
        while (!m_http.is_running())
            std::this_thread::yield();
    }

    ~Listener() {
        ReleaseStalled(true);
        m_http.stop();
        m_thread.join();
    }

    int port() const { return m_port; }
    std::string baseUrl() const { return fmt::format("http://{}:{}/", kLoopback, m_port); }

    void ReleaseStalled(bool forGood) {
        const std::scoped_lock lock(m_mutex);
        ++m_releases;
        m_stopping = m_stopping || forGood;
        m_released.notify_all();
    }

private:
    void Configure() {
        m_http.new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
        m_http.set_keep_alive_timeout(kKeepAliveSeconds);
        m_http.set_keep_alive_max_count(kRequestsPerConnection);
        m_http.set_payload_max_length(kMaxRequestSize);
        m_http.set_tcp_nodelay(true);
        // The library's default would let a second server share the port unnoticed.
        m_http.set_socket_options([](socket_t socket) {
            const int on = 1;
            setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        });
        const auto serve = [this](const httplib::Request& request, httplib::Response& response) {
            Serve(Convert(request), response);
        };
        m_http.Get(".*", serve).Post(".*", serve);
    }

    Fault Intercept(const Request& request) {
        // Held across the hook, so that a release which follows the hook cannot be missed.
        std::unique_lock lock(m_mutex);
        Fault fault = m_intercept ? m_intercept(request) : Fault();
        if (fault.kind == Fault::Kind::Stall || fault.stalls)
            m_released.wait(lock, [&, seen = m_releases] { return m_stopping || m_releases != seen; });
        return fault;
    }

    void Serve(const Request& request, httplib::Response& response) {
        const Fault fault = Intercept(request);
        const Answer answer = fault.kind == Fault::Kind::Reply ? fault.answer : m_services->Handle(request);
        response.status = answer.status;
        if (answer.errorCode != 0)
            response.set_header("X-Error-Code", std::to_string(answer.errorCode));
        const Delivery delivery = DeliveryOf(fault.kind);
        std::string sent = delivery.sent(answer.body);
        if (fault.kind == Fault::Kind::Reset) {
            response.set_content_provider(
                std::max<std::size_t>(answer.body.size(), 1), kBinary,
                [this, peer = request.peerPort](std::size_t, std::size_t, httplib::DataSink&) {
                    Reset(ConnectionOf(m_port, peer));
                    return false;
                });
        } else if (delivery.hangsUp)
            SendOnly(std::move(sent), std::max(answer.body.size(), sent.size() + 1), response);
        else
            response.set_content(std::move(sent), kBinary);
    }

    std::function<Fault(const Request&)> m_intercept;
    std::optional<Services> m_services;
    httplib::Server m_http;
    int m_port = 0;
    std::thread m_thread;

    std::mutex m_mutex;
    std::condition_variable m_released;
    int m_releases = 0;
    bool m_stopping = false;
};

AvatarServer::AvatarServer(Options options) : m_listener(std::make_unique<Listener>(std::move(options))) {}
AvatarServer::~AvatarServer() = default;

int AvatarServer::port() const {
    return m_listener->port();
}
std::string AvatarServer::baseUrl() const {
    return m_listener->baseUrl();
}
void AvatarServer::ReleaseStalled() {
    m_listener->ReleaseStalled(false);
}

} // namespace server
