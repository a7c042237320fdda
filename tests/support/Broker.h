#pragma once

#include "tests/support/EngineTest.h"

#include <map>
#include <string>
#include <vector>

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
    /// What it wrote to its standard output and error.
    std::string Log() const;

private:
    TempFolder m_folder;
    std::map<std::string, std::string> m_passwords;
    int m_port = 0;
    int m_pid = 0;
};

} // namespace test
