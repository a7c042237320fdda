/*
 * Runs an avatar server whose requests all pass through Intercept(), which records them and may
 * answer with a fault. Tests queue faults with Fail(), drop them with Lift() and look at the
 * record afterwards. The mutex guards the record, the queue and the count, which the server and
 * the test both use.
 */
#include "tests/support/TestServer.h"

#include "net/schema/ECDef.h"
#include "net/schema/Message.h"

namespace test {

namespace {

// Looks at the path and the values of the query, not at its keys.
bool Mentions(const server::Request& request, const std::string& text) {
    const auto holdsText = [&](const auto& pair) { return pair.second.find(text) != std::string::npos; };
    return request.path.find(text) != std::string::npos || std::ranges::any_of(request.query, holdsText);
}

} // namespace

TestServer::TestServer(server::AvatarServer::Options options)
    : m_server({.root = options.root.empty() ? folder.path() : options.root,
                .port = options.port,
                .token = std::move(options.token),
                .intercept = [this](const server::Request& request) { return Intercept(request); }}) {}

void TestServer::Store(const std::string& relativePath, const wire::MessageBase& message) const {
    const auto bytes = message.ToByteArray();
    folder.Write(relativePath, std::string(bytes.begin(), bytes.end()));
}

server::Fault TestServer::CreateAnswer(const std::string& avatarId, int errorCode) {
    namespace qn = com::corvantad::qn;
    const auto answer = qn::ResponseCreateAvatar::CreateBuilder()
                            .SetRoleId("demo")
                            .SetAvatarId(avatarId)
                            .SetAvatarData(qn::AvatarData{})
                            .Build()
                            .ToByteArray();
    // The body is a complete answer even when `errorCode` reports a failure.
    return server::Fault::Reply({.errorCode = errorCode, .body = std::string(answer.begin(), answer.end())});
}

void TestServer::Fail(server::Fault fault, int times, const std::string& text) {
    const std::scoped_lock lock(m_mutex);
    // Each entry serves one request, so `times` copies fail that many matching ones.
    m_faults.insert(m_faults.end(), times, {text, std::move(fault)});
}

void TestServer::Lift() {
    {
        const std::scoped_lock lock(m_mutex);
        m_faults.clear();
    }
    // Called after the lock is released, so that a request it wakes can enter Intercept(), and
    // after the queue is emptied.
    ReleaseStalled();
}

std::vector<server::Request> TestServer::Requests(const std::string& text) const {
    const std::scoped_lock lock(m_mutex);
    std::vector<server::Request> found;
    std::ranges::copy_if(m_requests, std::back_inserter(found),
                         [&](const server::Request& request) { return Mentions(request, text); });
    return found;
}

int TestServer::Faulted() const {
    const std::scoped_lock lock(m_mutex);
    return m_faulted;
}

server::Fault TestServer::Intercept(const server::Request& request) {
    const std::scoped_lock lock(m_mutex);
    // Recorded before the search, so Requests() also returns those that meet a fault.
    m_requests.push_back(request);
    // The oldest matching entry wins; entries for other texts stay queued.
    const auto due = std::ranges::find_if(m_faults, [&](const auto& entry) { return Mentions(request, entry.first); });
    if (due == m_faults.end())
        return {};
    // Moved out first, since erasing destroys the entry.
    server::Fault fault = std::move(due->second);
    m_faults.erase(due);
    ++m_faulted;
    return fault;
}

} // namespace test
