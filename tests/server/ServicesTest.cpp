#include "tools/server/Services.h"

#include "tests/support/TestServer.h"

#include <httplib.h>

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
    };
    httplib::Client client("127.0.0.1", server.port());
    for (const auto& [name, fault, body] : cases) {
        server.Fail(fault);
        const httplib::Result result = client.Get("/res/ua-r?name=file");
        EXPECT_EQ(result ? std::optional(result->body) : std::nullopt, body) << name;
    }
}

TEST(AvatarServer, RefusesAPortThatIsTaken) {
    const test::TestServer first;
    EXPECT_THROW(test::TestServer({.port = first.port()}), std::runtime_error);
}

} // namespace
