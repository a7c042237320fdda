#pragma once

#include "tests/support/EngineTest.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct mosquitto;

namespace test {

/// A message broker of the peer channel's kind, run as a child on a free loopback port, with one fresh random password
/// for each of its users. Each user may read only its own inbox and write only under its own user and client ids.
/// Construction fails the test, by throwing, when the broker does not come up.
class Broker {
public:
    explicit Broker(const std::vector<std::string>& users);
    Broker(const Broker&) = delete;
    Broker& operator=(const Broker&) = delete;
    ~Broker();

    int port() const { return m_port; }
    const std::string& password(const std::string& user) const { return m_passwords.at(user); }
    const std::map<std::string, std::string>& passwords() const { return m_passwords; }

    /// Stops it; Start brings it up again on the same port with the same users.
    void Stop();
    void Start();
    /// Its answer to a login by a client of its own, without a user or a password where they are null: 0 when it lets
    /// the client in, otherwise the code of its refusal. -1 when it does not answer within ten seconds.
    int LoginAnswer(const char* user, const char* password) const;
    /// What it wrote to its standard output and error.
    std::string Log() const;
    /// Waits until a client of `user` has subscribed to its inbox `count` times since the broker started; false
    /// after ten seconds.
    [[nodiscard]] bool WaitForInbox(const std::string& user, int count = 1) const;

private:
    TempFolder m_folder;
    std::map<std::string, std::string> m_passwords;
    int m_port = 0;
    int m_pid = 0;
};

/// A plain client of the broker under one user, which subscribes to its inbox as the peer channel does, or to another
/// topic. It speaks the channel's wire by hand, so it can also try what a well-behaved channel never sends. Its
/// callbacks run on libmosquitto's thread; the constructor fails the test when it cannot subscribe.
class BrokerClient {
public:
    struct Message {
        std::string topic;
        std::string bytes;
    };

    BrokerClient(const Broker& broker, const std::string& user, const std::string& clientId,
                 const std::string& subscription = {});
    BrokerClient(const BrokerClient&) = delete;
    BrokerClient& operator=(const BrokerClient&) = delete;
    ~BrokerClient();

    /// At quality of service 1.
    void Publish(const std::string& topic, const std::string& bytes);
    /// Sends to a user as the channel does: under this client's own user and client ids.
    void SendTo(const std::string& user, const std::string& bytes);
    std::vector<Message> Received();

private:
    mosquitto* m_client;
    std::string m_user;
    std::string m_clientId;
    std::string m_subscription;
    std::atomic<bool> m_subscribed = false;
    std::mutex m_mutex;
    std::vector<Message> m_received;
};

} // namespace test
