#pragma once

#include "tests/support/EngineTest.h"
#include "tools/server/AvatarServer.h"

#include <deque>

namespace wire {
class MessageBase;
}

namespace test {

/// The local server on a real socket, in this process. It records its requests and fails them on demand.
///
/// It stops at once when its clients have hung up, so let it outlive the engine, or shut tessil down first.
class TestServer {
public:
    /// Serves `folder`, or `root` when one is given.
    explicit TestServer(server::AvatarServer::Options options = {});

    std::string baseUrl() const { return m_server.baseUrl(); }
    std::string configUrl() const { return m_server.configUrl(); }
    int port() const { return m_server.port(); }

    /// Writes an encoded message into `folder`, as "avatars/ID.pb" or "skus/ID.pb".
    void Store(const std::string& relativePath, const wire::MessageBase& message) const;

    /// A reply to a create that names `avatarId` as the role "demo"'s new avatar, with `errorCode`.
    static server::Fault CreateAnswer(const std::string& avatarId, int errorCode = 0);

    /// The next `times` requests whose path or query values contain `text` meet `fault`. Earlier calls come first.
    void Fail(server::Fault fault, int times = 1, const std::string& text = {});
    void ReleaseStalled() { m_server.ReleaseStalled(); }
    /// Forgets the faults still due and lets the stalled requests go on.
    void Lift();

    /// The requests so far whose path or query values contain `text`.
    std::vector<server::Request> Requests(const std::string& text = {}) const;
    /// How many requests so far have met a fault.
    int Faulted() const;

    /// The data folder; docs/server.md gives its layout.
    TempFolder folder;

private:
    server::Fault Intercept(const server::Request& request);

    mutable std::mutex m_mutex;
    std::deque<std::pair<std::string, server::Fault>> m_faults;
    std::vector<server::Request> m_requests;
    int m_faulted = 0;
    server::AvatarServer m_server;
};

} // namespace test
