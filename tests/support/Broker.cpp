/*
 * Runs a mosquitto broker as a child process on loopback and drives libmosquitto clients against
 * it. Broker construction goes from a free port through password, access and configuration files
 * in a temporary folder to Start, which polls the port until it accepts. The output of the
 * children goes to one log file, which Log reads back for error messages and WaitForInbox searches
 * for subscriptions. BrokerClient gets its callbacks on libmosquitto's thread, so its message list
 * sits behind a mutex and its subscribed flag is atomic.
 */
#include "tests/support/Broker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace test {

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// Binding to port 0 makes the kernel pick a port, and getsockname writes it over the 0 in
// `address`. The socket is closed again because the broker has to bind the same number itself.
int FreeLoopbackPort() {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    const bool bound = ::bind(socket, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
                       ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    ::close(socket);
    if (!bound)
        throw std::runtime_error("no free loopback port for the broker");
    return ntohs(address.sin_port);
}

// A refused connection on loopback fails at once, so Start can call this in a tight poll.
bool Accepts(int port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = Loopback(port);
    const bool connected = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return connected;
}

// Three 32-bit draws padded to eight hex digits give 24 characters; a draw of 0x1f becomes
// "0000001f". Hex digits hold no colon or newline, which would break the "user:password" lines.
std::string RandomPassword() {
    std::random_device device;
    return fmt::format("{:08x}{:08x}{:08x}", device(), device(), device());
}

/// Runs a program with its output in `log`; returns its id.
int Spawn(const std::vector<std::string>& arguments, const std::string& log) {
    // The pointers borrow from `arguments`, which outlives the spawn call, and the null pointer at
    // the end marks where the list stops.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The log is opened for appending, since mosquitto_passwd and each start of the broker write
    // to the same file and a later one must not overwrite what an earlier one said.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // The actions run in the order they were added, so output 1 is already the log when error
    // output 2 becomes a copy of it.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error(fmt::format("cannot run {}", arguments[0]));
    return pid;
}

} // namespace

Broker::Broker(const std::vector<std::string>& users) : m_port(FreeLoopbackPort()) {
    // The passwords go into the file as plain text and are hashed in place, so that no command line shows them.
    std::string plain;
    for (const std::string& user : users) {
        m_passwords[user] = RandomPassword();
        plain += fmt::format("{}:{}\n", user, m_passwords[user]);
    }
    const std::string passwd = m_folder.Write("passwd", plain);
    const int hashing = Spawn({"mosquitto_passwd", "-U", passwd}, (m_folder.path() / "log").string());
    int status = 0;
    // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is asked first. Waiting
    // here also means the broker starts after the file is hashed.
    if (waitpid(hashing, &status, 0) != hashing || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("mosquitto_passwd failed:\n" + Log());
    // The broker puts the user for %u and the client id for %c. Client c1 of user ann may read
    // corvanta/peer/ann/# and write corvanta/peer/bob/ann/c1, where + stands for one level, the
    // receiver.
    m_folder.Write("acl", "pattern read corvanta/peer/%u/#\npattern write corvanta/peer/+/%u/%c\n");
    // WaitForInbox depends on the "subscribe" log type: without it the log has no subscription
    // lines to count.
    std::string conf =
        fmt::format("listener {} 127.0.0.1\nallow_anonymous false\npassword_file {}\nacl_file {}\n"
                    "persistence false\nlog_type error\nlog_type warning\nlog_type notice\nlog_type information\n"
                    "log_type subscribe\n",
                    m_port, passwd, (m_folder.path() / "acl").string());
    // As root the broker would become another user, who cannot read the folder.
    if (geteuid() == 0)
        conf += "user root\n";
    m_folder.Write("mosquitto.conf", conf);
    Start();
}

Broker::~Broker() {
    Stop();
}

// Does nothing while a child is running. When it throws it leaves no child behind, which matters
// in the constructor, as the destructor does not run after a throw there.
void Broker::Start() {
    if (m_pid)
        return;
    m_pid =
        Spawn({"mosquitto", "-c", (m_folder.path() / "mosquitto.conf").string()}, (m_folder.path() / "log").string());
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Accepts(m_port)) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // waitpid has already reaped the child, so its id may go to another process; with 0
            // here Stop will not signal it.
            m_pid = 0;
            throw std::runtime_error("the broker ended at its start:\n" + Log());
        }
        if (std::chrono::steady_clock::now() > limit) {
            Stop();
            throw std::runtime_error("the broker did not come up:\n" + Log());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void Broker::Stop() {
    if (!m_pid)
        return;
    // The broker listens before it starts to heed its signals, so that a stop soon after the start may go unheard: it
    // is asked again until it ends, and after five seconds told.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    kill(m_pid, SIGTERM);
    // waitpid gives 0 while the child runs, and reaps it once it has ended. Until then the id
    // stays taken, so the repeated kill cannot reach some other process.
    while (waitpid(m_pid, nullptr, WNOHANG) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        kill(m_pid, std::chrono::steady_clock::now() < limit ? SIGTERM : SIGKILL);
    }
    m_pid = 0;
}

// Rereads the whole log on each pass. Since the log is appended to, subscriptions from before a
// Stop and Start count as well.
bool Broker::WaitForInbox(const std::string& user, int count) const {
    const std::string line = fmt::format(" corvanta/peer/{}/#", user);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < limit) {
        const std::string log = Log();
        int found = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++found;
        if (found >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

int Broker::LoginAnswer(const char* user, const char* password) const {
    static const int initialized = mosquitto_lib_init();
    (void)initialized;
    // Stays -1 until the broker answers, as its codes are 0 or more; the loop below uses that to
    // know when to end.
    int answer = -1;
    mosquitto* client = mosquitto_new(nullptr, true, &answer);
    if (user)
        mosquitto_username_pw_set(client, user, password);
    mosquitto_connect_callback_set(client,
                                   [](mosquitto*, void* answer, int code) { *static_cast<int*>(answer) = code; });
    // No network thread runs here: mosquitto_loop calls the callback on this thread, waiting up to
    // 100 ms at a time, so `answer` needs no lock.
    if (mosquitto_connect(client, "127.0.0.1", m_port, 10) == MOSQ_ERR_SUCCESS) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (answer < 0 && std::chrono::steady_clock::now() < limit &&
               mosquitto_loop(client, 100, 1) == MOSQ_ERR_SUCCESS) {
        }
    }
    mosquitto_destroy(client);
    return answer;
}

std::string Broker::Log() const {
    std::error_code missing;
    return std::filesystem::exists(m_folder.path() / "log", missing) ? ReadFile(m_folder.path() / "log") : "";
}

BrokerClient::BrokerClient(const Broker& broker, const std::string& user, const std::string& clientId,
                           const std::string& subscription)
    : m_client(nullptr), m_user(user), m_clientId(clientId),
      m_subscription(subscription.empty() ? "corvanta/peer/" + user + "/#" : subscription) {
    static const int initialized = mosquitto_lib_init();
    (void)initialized;
    m_client = mosquitto_new(clientId.c_str(), true, this);
    mosquitto_username_pw_set(m_client, user.c_str(), broker.password(user).c_str());
    // Subscribing from the connect callback repeats it after a reconnect, which a clean session
    // needs because the broker forgets its subscriptions.
    mosquitto_connect_callback_set(m_client, [](mosquitto* client, void* self, int code) {
        if (code == 0)
            mosquitto_subscribe(client, nullptr, static_cast<BrokerClient*>(self)->m_subscription.c_str(), 1);
    });
    mosquitto_subscribe_callback_set(m_client, [](mosquitto*, void* self, int, int, const int*) {
        static_cast<BrokerClient*>(self)->m_subscribed = true;
    });
    mosquitto_message_callback_set(m_client, [](mosquitto*, void* self, const mosquitto_message* message) {
        auto& client = *static_cast<BrokerClient*>(self);
        const std::scoped_lock lock(client.m_mutex);
        // The message belongs to libmosquitto and is gone after the callback, so topic and payload
        // are copied; the payload goes by its length and may hold zero bytes.
        client.m_received.push_back({message->topic, std::string(static_cast<const char*>(message->payload),
                                                                 static_cast<size_t>(message->payloadlen))});
    });
    mosquitto_connect(m_client, "127.0.0.1", broker.port(), 10);
    mosquitto_loop_start(m_client);
    // Waiting for the subscription's acknowledgement means that a message sent right after
    // construction is not missed.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!m_subscribed && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(m_subscribed) << "the plain client " << clientId << " did not log in";
}

// The disconnect comes first because an unforced loop stop waits for the network thread to end by
// itself. The client is destroyed once no callback can run any more.
BrokerClient::~BrokerClient() {
    mosquitto_disconnect(m_client);
    mosquitto_loop_stop(m_client, false);
    mosquitto_destroy(m_client);
}

void BrokerClient::Publish(const std::string& topic, const std::string& bytes) {
    mosquitto_publish(m_client, nullptr, topic.c_str(), static_cast<int>(bytes.size()), bytes.data(), 1, false);
}

// Client c1 of user ann sends to bob on corvanta/peer/bob/ann/c1, the form that the broker's write
// pattern allows.
void BrokerClient::SendTo(const std::string& user, const std::string& bytes) {
    Publish(fmt::format("corvanta/peer/{}/{}/{}", user, m_user, m_clientId), bytes);
}

// Gives a copy and leaves the list as it is, so a later call returns the earlier messages again.
std::vector<BrokerClient::Message> BrokerClient::Received() {
    const std::scoped_lock lock(m_mutex);
    return m_received;
}

} // namespace test
