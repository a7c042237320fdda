#pragma once

#include "tools/server/Exchange.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace server {

/// What to do with a request in place of answering it properly.
struct Fault {
    enum class Kind { None, Stall, Drop, CutShort, Reply };

    /// Stays silent until ReleaseStalled, then answers as usual.
    static Fault Stall() { return {.kind = Kind::Stall}; }
    /// Closes the connection before the first byte of the body.
    static Fault Drop() { return {.kind = Kind::Drop}; }
    /// Closes the connection half way through the body.
    static Fault CutShort() { return {.kind = Kind::CutShort}; }
    static Fault Reply(Answer answer) { return {.kind = Kind::Reply, .answer = std::move(answer)}; }
    static Fault Status(int status) { return Reply({.status = status}); }
    static Fault ErrorCode(int code) { return Reply({.errorCode = code}); }

    Kind kind = Kind::None;
    Answer answer = {};
};

/// The avatar, shop and resource servers on one loopback port. Serves from its construction to its destruction.
class AvatarServer {
public:
    struct Options {
        std::filesystem::path root;
        int port = 0;                          ///< 0 takes a free one.
        std::optional<std::string> token = {}; ///< The only avatar token to accept.
        /// Sees every request first. Called on the server's threads.
        std::function<Fault(const Request&)> intercept = {};
    };

    /// Throws when the root is not a folder or the port is taken.
    explicit AvatarServer(Options options);
    ~AvatarServer();

    int port() const;
    /// Ends with "/".
    std::string baseUrl() const;
    std::string configUrl() const { return baseUrl() + "config.json"; }

    /// Lets the requests that are stalled now go on.
    void ReleaseStalled();

private:
    class Listener;
    std::unique_ptr<Listener> m_listener;
};

} // namespace server
