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
    enum class Kind { None, Stall, Drop, Reset, CutShort, Halve, Garble, Reply };

    /// Stays silent until ReleaseStalled, then answers as usual.
    static Fault Stall() { return {.kind = Kind::Stall}; }
    /// Announces the real body and closes the connection before its first byte.
    static Fault Drop() { return {.kind = Kind::Drop}; }
    /// Announces the real body and resets the connection, so that the peer's next read fails rather than ends.
    static Fault Reset() { return {.kind = Kind::Reset}; }
    /// Announces the real body and closes the connection half way through it.
    static Fault CutShort() { return {.kind = Kind::CutShort}; }
    /// The first half of the real body, announced as all there is.
    static Fault Halve() { return {.kind = Kind::Halve}; }
    /// The real body, as long as it is, with some of its bytes inverted: the same ones each time.
    static Fault Garble() { return {.kind = Kind::Garble}; }
    /// `answer` in place of the real one.
    static Fault Reply(Answer answer) { return {.kind = Kind::Reply, .answer = std::move(answer)}; }
    static Fault Status(int status, int errorCode = 0) { return Reply({.status = status, .errorCode = errorCode}); }
    static Fault ErrorCode(int code) { return Reply({.errorCode = code}); }

    /// This fault, once ReleaseStalled has let the request go on.
    Fault AfterStall() const {
        Fault held = *this;
        held.stalls = true;
        return held;
    }

    Kind kind = Kind::None;
    Answer answer = {};
    bool stalls = false;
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
