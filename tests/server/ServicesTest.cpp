#include "tools/server/Services.h"

#include "tests/support/TestServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

using server::Answer;

class ServerServices : public testing::Test {
protected:
    ServerServices() {
        folder.Write("secret.bytes", "secret");
        folder.Write("secret.pb", "");
        folder.Write("root/res/ad/be.bytes", "archive");
        folder.Write("root/content/resfile/mesh.bytes", "mesh");
        folder.Write("root/avatars/empty.pb", "");
        folder.Write("root/avatars/damaged.pb", "\12\77");
    }

    Answer Handle(const server::Request& request) const {
        return server::Services(server::DataFolder(folder.path() / "root"), "http://here/", "token").Handle(request);
    }

    Answer RawFile(const std::string& name) const { return Handle({"GET", "/res/ua-r", {{"name", name}}}); }
    Answer Content(const std::string& type, const std::string& id) const {
        return Handle({"GET", "//loadResource", {{"resourceTypeName", type}, {"resourceId", id}}});
    }
    int AvatarCode(const std::string& body, const std::string& token = "token", const std::string& id = "20001") const {
        return Handle({"POST", "/avatar/main", {}, {{"authorization", token}, {"x-message-id", id}}, body}).errorCode;
    }
    static std::string AskFor(const std::string& avatarId) {
        return "\12\1r\22" + std::string(1, static_cast<char>(avatarId.size())) + avatarId;
    }

    test::TempFolder folder;
};

TEST_F(ServerServices, ConfigurationPointsAtTheServerAndCanBePatched) {
    folder.Write("root/config.json", R"({"min_version": null, "clearFlags": "content"})");
    const auto configuration = nlohmann::json::parse(Handle({"GET", "/config.json"}).body);
    EXPECT_EQ(configuration["res_url"], "http://here/");
    EXPECT_EQ(configuration["clearFlags"], "content");
    EXPECT_FALSE(configuration.contains("min_version"));

    folder.Write("root/config.json", R"({"res_url": )");
    EXPECT_EQ(Handle({"GET", "/config.json"}).status, 500);
}

TEST_F(ServerServices, ServesFilesButNothingOutsideItsRoot) {
    EXPECT_EQ(RawFile("ad/be.bytes").body, "archive");
    EXPECT_EQ(Content("resfile", "mesh").body, "mesh");

    const auto secret = folder.path() / "secret.bytes";
    std::filesystem::create_symlink(secret, folder.path() / "root/res/link");
    for (const Answer& answer : {RawFile("../../secret.bytes"), RawFile(secret), RawFile("link"), RawFile("ad"),
                                 RawFile(""), Content("..", "../secret"), Content("resfile", "../../../secret")}) {
        EXPECT_EQ(answer.status, 404);
    }
}

TEST_F(ServerServices, BadAvatarRequestsGetTheirErrorCode) {
    EXPECT_EQ(AvatarCode(AskFor("empty")), 0);
    EXPECT_EQ(AvatarCode(AskFor("empty"), "other"), 8);
    EXPECT_EQ(AvatarCode(AskFor("empty"), "token", "1"), 5);
    EXPECT_EQ(AvatarCode("junk"), 4);
    EXPECT_EQ(AvatarCode(AskFor("damaged")), 3);
    EXPECT_EQ(AvatarCode(AskFor("nobody")), 7);
    EXPECT_EQ(AvatarCode(AskFor("../../secret")), 7);
}

TEST_F(ServerServices, SkuIsSentWhenItIsStored) {
    folder.Write("root/skus/s.pb", "\12\1s");
    EXPECT_EQ(Handle({"POST", "/mall/sku", {}, {}, "\12\1s"}).body, std::string("\10\0\22\3\12\1s", 7));
    EXPECT_EQ(Handle({"POST", "/mall/sku", {}, {}, "\12\1t"}).body, "\10\7");
}

TEST(AvatarServer, FaultsChangeTheRealAnswerOnItsWay) {
    test::TestServer server;
    std::string file(256, '\0');
    for (int i = 0; i < 256; ++i)
        file[i] = static_cast<char>(i);
    server.folder.Write("res/file", file);
    std::string garbled = file;
    for (const int i : {2, 66, 130, 194})
        garbled[i] = static_cast<char>(255 - i);

    const struct {
        const char* name;
        server::Fault fault;
        std::optional<std::string> body; ///< None when the transfer breaks off.
    } cases[] = {
        {"none", {}, file},
        {"halved", server::Fault::Halve(), file.substr(0, 128)},
        {"garbled", server::Fault::Garble(), garbled},
        {"cut short", server::Fault::CutShort(), std::nullopt},
        {"dropped", server::Fault::Drop(), std::nullopt},
        {"reset", server::Fault::Reset(), std::nullopt},
    };
    httplib::Client client("127.0.0.1", server.port());
    for (const auto& [name, fault, body] : cases) {
        server.Fail(fault);
        const httplib::Result result = client.Get("/res/ua-r?name=file");
        EXPECT_EQ(result ? std::optional(result->body) : std::nullopt, body) << name;
    }
}

/// What the last read of the answer to a plain request returns: 0 for a connection that was closed, -1 with `errno` set
/// for one that broke.
int LastRead(int port) {
    const int connection = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(static_cast<std::uint16_t>(port))};
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    EXPECT_EQ(connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const std::string_view request = "GET /res/ua-r?name=file HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    EXPECT_EQ(send(connection, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    char buffer[4096];
    ssize_t read = 0;
    while ((read = recv(connection, buffer, sizeof buffer, 0)) > 0) {
    }
    const int error = errno;
    close(connection);
    errno = error;
    return static_cast<int>(read);
}

TEST(AvatarServer, ResetIsABrokenConnectionAndDropAClosedOne) {
    test::TestServer server;
    server.folder.Write("res/file", std::string(1000, 'x'));
    server.Fail(server::Fault::Drop());
    EXPECT_EQ(LastRead(server.port()), 0);
    server.Fail(server::Fault::Reset());
    EXPECT_EQ(LastRead(server.port()), -1);
    EXPECT_EQ(errno, ECONNRESET);
}

TEST(AvatarServer, RefusesAPortThatIsTaken) {
    const test::TestServer first;
    EXPECT_THROW(test::TestServer({.port = first.port()}), std::runtime_error);
}

} // namespace
