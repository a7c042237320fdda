// The peer channel over an MQTT broker: one connection, its network thread, and the hand-over to the main thread.
//
// Each connection runs libmosquitto's loop on a thread of its own, which also looks up the host and connects, never
// blocking in a connect: so that closing or replacing a connection while the broker cannot be reached never waits on
// the network. libmosquitto calls back on that thread. Those callbacks only touch the exchange below, under its lock;
// the main thread takes what arrived from it in the frame update and calls the module there.

#include "tessil/api/peer.h"
#include "tessil/core/Environment.h"
#include "tessil/core/Object.h"
#include "tessil/io/Stream.h"

#include <fmt/format.h>
#include <mosquitto.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace tessil {

namespace {

constexpr uint32_t kConnected = 1;
constexpr uint32_t kNotConnected = 2;
constexpr uint32_t kEventConnection = 0;
constexpr int kDefaultPort = 1883;
constexpr std::uint32_t kHighestPort = 65535;
constexpr int kKeepAliveSeconds = 10;
/// How long the loop waits for the network before it looks whether it should stop.
constexpr int kLoopMilliseconds = 100;
constexpr std::chrono::seconds kFirstRetry{1};
constexpr std::chrono::seconds kLaterRetry{2};
constexpr int kQualityOfService = 1;
/// Sends kept while the channel is not logged in; older ones give way to newer ones.
constexpr size_t kMaxWaitingSends = 256;
constexpr std::string_view kTopicRoot = "corvanta/peer/";

/// Whether `id` can stand in one level of a topic and in a peer's name.
bool IsPeerId(std::string_view id) {
    return !id.empty() && id.find_first_of(std::string_view("/+#@\0", 5)) == std::string_view::npos;
}

std::string RandomSuffix() {
    std::random_device device;
    return fmt::format("{:08x}{:08x}", device(), device());
}

struct Received {
    std::string peerName;
    Bytes bytes;
};
using Event = std::variant<Received, uint32_t>;

struct Waiting {
    std::string topic;
    Bytes bytes;
};

/// One login at one broker. Created, stopped and destroyed on the main thread; its loop and callbacks run on its own
/// thread. Destroying it waits for that thread, so the channel destroys only connections that have `finished()`, but
/// for the last one at exit.
class Connection {
public:
    Connection(std::string user, std::string clientId) : m_user(std::move(user)), m_clientId(std::move(clientId)) {}
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    ~Connection() {
        Stop();
        if (m_thread.joinable())
            m_thread.join();
        if (m_client)
            mosquitto_destroy(m_client);
    }

    /// False, with status 2 queued, when libmosquitto cannot even begin. The host is looked up on the connection's
    /// thread, which then goes on trying to reach it until stopped.
    bool Open(const char* password, const std::string& host, int port) {
        m_client = mosquitto_new(m_clientId.c_str(), true, this);
        if (!m_client)
            return Fail("the peer channel could not make a client");
        mosquitto_int_option(m_client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        // Sends come from the main thread while the loop runs on the connection's.
        mosquitto_threaded_set(m_client, true);
        mosquitto_connect_callback_set(
            m_client, [](mosquitto*, void* self, int code) { static_cast<Connection*>(self)->OnConnect(code); });
        mosquitto_disconnect_callback_set(
            m_client, [](mosquitto*, void* self, int code) { static_cast<Connection*>(self)->OnDisconnect(code); });
        mosquitto_subscribe_callback_set(m_client, [](mosquitto*, void* self, int, int count, const int* granted) {
            static_cast<Connection*>(self)->OnSubscribe(count, granted);
        });
        mosquitto_message_callback_set(m_client, [](mosquitto*, void* self, const mosquitto_message* message) {
            static_cast<Connection*>(self)->OnMessage(*message);
        });
        if (mosquitto_username_pw_set(m_client, m_user.c_str(), password) != MOSQ_ERR_SUCCESS)
            return Fail("the peer channel could not take its login");
        try {
            m_thread = std::thread([this, host, port] { Run(host, port); });
        } catch (const std::system_error&) {
            return Fail("the peer channel could not start its thread");
        }
        return true;
    }

    /// Asks the connection's thread to end, which it does within a loop's wait, or once a host lookup in progress
    /// returns. Nothing more is reported or logged.
    void Stop() {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_wake.notify_all();
    }

    bool finished() const { return m_finished; }

    void Send(const std::string& peer, Bytes bytes) {
        std::string topic = fmt::format("{}{}/{}/{}", kTopicRoot, peer, m_user, m_clientId);
        std::lock_guard lock(m_mutex);
        if (!m_ready) {
            if (m_waiting.size() == kMaxWaitingSends) {
                m_waiting.pop_front();
                LogError("the peer channel dropped its oldest message waiting for the login");
            }
            m_waiting.push_back({std::move(topic), std::move(bytes)});
            return;
        }
        Publish(topic, bytes);
    }

    std::vector<Event> TakeEvents() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_events, {});
    }

    /// Queues status 2 for the main thread, once for each loss.
    void ReportLoss(const std::string& reason) {
        std::lock_guard lock(m_mutex);
        ReportLossLocked(reason);
    }

private:
    bool Fail(const std::string& reason) {
        ReportLoss(reason);
        return false;
    }

    void ReportLossLocked(const std::string& reason) {
        m_ready = false;
        if (m_lossReported || m_stopping)
            return;
        m_lossReported = true;
        LogError(reason);
        m_events.emplace_back(kNotConnected);
    }

    /// The connection's thread. Every connect, the first included, is asynchronous, so the loop notices a stop also
    /// while a broker that drops packets keeps it waiting.
    void Run(const std::string& host, int port) {
        int outcome = mosquitto_connect_async(m_client, host.c_str(), port, kKeepAliveSeconds);
        if (outcome == MOSQ_ERR_INVAL) {
            ReportLoss(fmt::format("the peer channel cannot connect to '{}' port {}", host, port));
            while (WaitWhileRunning(kLaterRetry)) {
            }
        }
        while (!Stopping()) {
            if (outcome == MOSQ_ERR_SUCCESS) {
                outcome = mosquitto_loop(m_client, kLoopMilliseconds, 1);
                continue;
            }
            if (outcome != MOSQ_ERR_NO_CONN)
                ReportLoss(fmt::format("the peer channel could not reach '{}' port {}: {}", host, port,
                                       mosquitto_strerror(outcome)));
            if (!WaitWhileRunning(m_retries++ == 0 ? kFirstRetry : kLaterRetry))
                break;
            outcome = mosquitto_reconnect_async(m_client);
        }
        if (outcome == MOSQ_ERR_SUCCESS && mosquitto_disconnect(m_client) == MOSQ_ERR_SUCCESS)
            mosquitto_loop(m_client, kLoopMilliseconds, 1);
        m_finished = true;
    }

    bool Stopping() {
        std::lock_guard lock(m_mutex);
        return m_stopping;
    }

    /// False when stopped before `time` has passed.
    template <class Duration>
    bool WaitWhileRunning(Duration time) {
        std::unique_lock lock(m_mutex);
        return !m_wake.wait_for(lock, time, [&] { return m_stopping; });
    }

    void OnConnect(int code) {
        if (code != 0) {
            ReportLoss(fmt::format("the peer channel's login as '{}' was refused: {}", m_user,
                                   mosquitto_connack_string(code)));
            return;
        }
        // The session is clean, so the inbox is subscribed again after every reconnection.
        const std::string inbox = fmt::format("{}{}/#", kTopicRoot, m_user);
        if (mosquitto_subscribe(m_client, nullptr, inbox.c_str(), kQualityOfService) != MOSQ_ERR_SUCCESS)
            ReportLoss("the peer channel could not subscribe to its inbox");
    }

    void OnSubscribe(int count, const int* granted) {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        if (count < 1 || granted[0] > kQualityOfService) {
            ReportLossLocked(fmt::format("the broker refused '{}' its inbox", m_user));
            return;
        }
        m_ready = true;
        m_lossReported = false;
        m_retries = 0;
        m_events.emplace_back(kConnected);
        for (const Waiting& waiting : std::exchange(m_waiting, {}))
            Publish(waiting.topic, waiting.bytes);
    }

    void OnDisconnect(int code) {
        ReportLoss(code == 0 ? "the peer channel was closed"
                             : fmt::format("the peer channel lost its connection: {}", mosquitto_strerror(code)));
    }

    /// Names the sender from the topic, which the broker lets each user write only under its own ids.
    void OnMessage(const mosquitto_message& message) {
        char** levels = nullptr;
        int count = 0;
        if (mosquitto_sub_topic_tokenise(message.topic, &levels, &count) != MOSQ_ERR_SUCCESS)
            return;
        const bool valid = count == 5 && m_user == levels[2] && IsPeerId(levels[3]) && IsPeerId(levels[4]);
        std::string name = valid ? fmt::format("{}@{}", levels[3], levels[4]) : std::string();
        mosquitto_sub_topic_tokens_free(&levels, count);
        if (!valid) {
            LogError(fmt::format("the peer channel dropped a message on '{}'", message.topic));
            return;
        }
        const auto* payload = static_cast<const uint8_t*>(message.payload);
        Bytes bytes(payload, payload + message.payloadlen);
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_events.emplace_back(Received{std::move(name), std::move(bytes)});
    }

    /// Under the lock.
    void Publish(const std::string& topic, const Bytes& bytes) {
        const int published = mosquitto_publish(m_client, nullptr, topic.c_str(), static_cast<int>(bytes.size()),
                                                bytes.data(), kQualityOfService, false);
        if (published != MOSQ_ERR_SUCCESS)
            LogError(fmt::format("the peer channel could not send on '{}': {}", topic, mosquitto_strerror(published)));
    }

    const std::string m_user;
    const std::string m_clientId;
    mosquitto* m_client = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_finished = false;
    /// Reconnections since the last login; the connection's thread alone counts them.
    int m_retries = 0;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    bool m_ready = false;
    bool m_lossReported = false;
    std::deque<Waiting> m_waiting;
    std::vector<Event> m_events;
};

class PeerChannel final : public Service {
public:
    int32_t Start(const char* user, const char* password, const char* host, uint32_t port,
                  TessilPeerMessageCallback onMessage, TessilPeerStatusCallback onStatus) {
        static std::once_flag library;
        std::call_once(library, [] { mosquitto_lib_init(); });
        ++m_starts;
        Retire();
        m_onMessage = onMessage;
        m_onStatus = onStatus;
        if (!user || !password || !host || !*host) {
            Refuse("the peer channel needs a user, a password and a host");
            return -1;
        }
        if (!IsPeerId(user)) {
            Refuse(fmt::format("the peer channel cannot log in as '{}'", user));
            return -1;
        }
        if (port > kHighestPort) {
            Refuse(fmt::format("the peer channel cannot reach port {}", port));
            return -1;
        }
        const int brokerPort = port == 0 ? kDefaultPort : static_cast<int>(port);
        auto connection = std::make_unique<Connection>(user, fmt::format("{}-{}", user, RandomSuffix()));
        const bool opened = connection->Open(password, host, brokerPort);
        m_connection = std::move(connection);
        return opened ? 0 : -1;
    }

    int32_t Send(const char* peer, TessilHandle stream) {
        if (!peer || !IsPeerId(peer)) {
            LogError(fmt::format("the peer channel dropped a message to '{}', which names no peer", peer ? peer : ""));
            return -1;
        }
        if (!m_connection) {
            LogError("the peer channel dropped a message: it has not been started");
            return -1;
        }
        Stream reader(Cast<Stream>(stream).storage());
        Bytes bytes(reader.size());
        if (reader.Read(bytes) != bytes.size())
            return -1;
        m_connection->Send(peer, std::move(bytes));
        return 0;
    }

private:
    /// Reports status 2 from the next frame update, as a connection would.
    void Refuse(const std::string& reason) {
        m_refusal = std::make_unique<Connection>("", "");
        m_refusal->ReportLoss(reason);
    }

    void Update() override {
        std::erase_if(m_retired, [](const std::unique_ptr<Connection>& retired) { return retired->finished(); });
        // Taken before any is delivered: a callback may start the channel again, which replaces both connections.
        std::vector<Event> events;
        if (const std::unique_ptr<Connection> refusal = std::move(m_refusal))
            events = refusal->TakeEvents();
        if (m_connection)
            for (Event& event : m_connection->TakeEvents())
                events.push_back(std::move(event));
        const std::uint64_t starts = m_starts;
        for (Event& event : events) {
            // What the replaced connection still had is not for the callbacks of the new one.
            if (m_starts != starts)
                break;
            Deliver(event);
        }
    }

    void Deliver(Event& event) {
        if (auto* status = std::get_if<uint32_t>(&event)) {
            if (m_onStatus)
                Guard([&] { m_onStatus(kEventConnection, *status); });
            return;
        }
        auto& received = std::get<Received>(event);
        Ptr<Stream> stream = Guard([&] { return New<Stream>(std::move(received.bytes)); });
        if (stream && m_onMessage)
            Guard([&] { m_onMessage(received.peerName.c_str(), stream.Detach()); });
    }

    void Shutdown(bool /*clearEverything*/) override { Close(); }
    void PostShutdown() override { Close(); }

    /// Stops the connection without waiting for its thread, which the frame updates collect once it has ended.
    void Retire() {
        if (m_connection) {
            m_connection->Stop();
            m_retired.push_back(std::move(m_connection));
        }
        m_refusal.reset();
    }

    void Close() {
        ++m_starts;
        Retire();
        m_onMessage = nullptr;
        m_onStatus = nullptr;
    }

    std::unique_ptr<Connection> m_connection;
    /// Stopped connections whose threads may still be ending; the last of them are waited for at exit.
    std::vector<std::unique_ptr<Connection>> m_retired;
    /// Holds the status of a Start that made no connection until the next update delivers it.
    std::unique_ptr<Connection> m_refusal;
    TessilPeerMessageCallback m_onMessage = nullptr;
    TessilPeerStatusCallback m_onStatus = nullptr;
    /// Counts the starts and closes, so that an update notices one made from a callback that it delivered.
    std::uint64_t m_starts = 0;
};

PeerChannel g_channel;

} // namespace

} // namespace tessil

using namespace tessil;

int32_t ANet_CloudStation_Start(const char* user, const char* password, const char* host, uint32_t port,
                                TessilPeerMessageCallback onMessage, TessilPeerStatusCallback onStatus) {
    return Guard([&] { return g_channel.Start(user, password, host, port, onMessage, onStatus); });
}

int32_t ANet_CloudStation_SendP2PBinaryData(const char* peerUserId, TessilHandle stream) {
    return Guard([&] { return g_channel.Send(peerUserId, stream); });
}
