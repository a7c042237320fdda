/*
 * Exercises the server at two levels. The fixture tests hand requests straight to server::Services
 * over a temporary folder and check the answer's body, status or error code, and often the files
 * left on disk. The later tests start a TestServer and go through a socket, with httplib or by
 * hand, to see deliberate transfer faults, restarts and a taken port. Avatar messages share one
 * address and are told apart by a message id: 20000 creates, 20001 reads, 20002 updates and 20003
 * deletes. The folder is the state that carries over from one request to the next.
 */
#include "tools/server/Services.h"

#include "core/AObject.h"
#include "core/OutsideInput.h"
#include "io/DataChunk.h"
#include "net/schema/ECDef.h"
#include "tessil/api/io.h"
#include "tessil/api/upload.h"
#include "tests/support/TestServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <thread>

namespace {

namespace qn = com::corvantad::qn;
using server::Answer;

// Gives the message as a std::string, the form in which request bodies and file contents are
// passed here. The string is built from a range, so zero bytes inside the message are kept.
std::string Encoded(const wire::MessageBase& message) {
    const auto bytes = message.ToByteArray();
    return {bytes.begin(), bytes.end()};
}

template <class Message>
Message Decoded(const std::string& bytes) {
    // The view does not own its bytes, so the string has to outlive the parse. The cast is needed
    // because the string holds char and the view takes std::uint8_t.
    return Message::ParseFrom(wire::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Without a value the pair carries its key alone, which an update takes as "remove this key". An
// empty but present value would be a different thing, hence the optional. BuildPartial lets the
// incomplete pair through.
qn::KeyValueBytes BytesPair(int key, std::optional<std::string_view> value) {
    auto pair = qn::KeyValueBytes::CreateBuilder().SetKey(key);
    if (value)
        pair.SetValue(wire::ByteView(reinterpret_cast<const std::uint8_t*>(value->data()), value->size()));
    return pair.BuildPartial();
}

qn::KeyValueString TextPair(int key, std::string_view value) {
    return qn::KeyValueString::CreateBuilder().SetKey(key).SetValue(value).Build();
}

qn::KeyValueInteger NumberPair(int key, std::uint32_t value) {
    return qn::KeyValueInteger::CreateBuilder().SetKey(key).SetValue(value).Build();
}

// Uses BuildPartial because the carried data may hold pairs that lack a value or a key. The role
// id "r" is the one the tests expect back in the response.
std::string UpdateBody(const std::string& avatarId, const qn::AvatarData& carried) {
    return Encoded(qn::RequireUpdateAvatar::CreateBuilder()
                       .SetRoleId("r")
                       .SetAvatarId(avatarId)
                       .SetAvatarData(carried)
                       .BuildPartial());
}

std::string CreateBody(const qn::AvatarData& carried) {
    return Encoded(qn::RequireCreateAvatar::CreateBuilder()
                       .SetRoleId("r")
                       .SetCreateAvatarSeverCallBackUrl("http://host/made")
                       .SetAvatarData(carried)
                       .BuildPartial());
}

std::string DeleteBody(const std::string& avatarId) {
    return Encoded(qn::RequireDeleteAvatar::CreateBuilder().SetRoleId("r").SetAvatarId(avatarId).Build());
}

// Gives each test its own folder, with the server's root one level down in "root". What lies
// beside the root is there to be asked for and refused.
class ServerServices : public testing::Test {
protected:
    ServerServices() {
        // The two secret files really exist outside the root, one for each extension the services
        // add to a name. A refusal in the tests therefore cannot be explained by the file being
        // absent.
        folder.Write("secret.bytes", "secret");
        folder.Write("secret.pb", "");
        folder.Write("root/res/ad/be.bytes", "archive");
        folder.Write("root/content/resfile/mesh.bytes", "mesh");
        // An empty file is a valid record without fields, so reading it gives error code 0. The
        // next one is a record that does not parse and gives 3.
        folder.Write("root/avatars/empty.pb", "");
        folder.Write("root/avatars/damaged.pb", "\12\77");
    }

    // Builds new Services for each request, so nothing held in memory can pass from one request to
    // the next: what a later request sees must have come from the folder. UpdatesAtOnceAreAllKept
    // needs a shared object and so does not use this.
    Answer Handle(const server::Request& request) const {
        return server::Services(server::DataFolder(folder.path() / "root"), "http://here/", "token").Handle(request);
    }

    Answer RawFile(const std::string& name) const { return Handle({"GET", "/res/ua-r", {{"name", name}}}); }
    // The type becomes a folder below "content" and the id a file name without its extension:
    // "resfile" and "mesh" lead to content/resfile/mesh.bytes.
    Answer Content(const std::string& type, const std::string& id) const {
        return Handle({"GET", "//loadResource", {{"resourceTypeName", type}, {"resourceId", id}}});
    }
    // Header names are given in lower case, the form Handle is called with here, while Post sends
    // "X-Message-Id" over HTTP.
    Answer Avatar(const std::string& body, const std::string& id, const std::string& token = "token") const {
        return Handle({"POST", "/avatar/main", {}, {{"authorization", token}, {"x-message-id", id}}, body});
    }
    // Takes the token before the id, the reverse of Avatar. Both are strings, so the compiler does
    // not notice a swap. The default id asks for a read.
    int AvatarCode(const std::string& body, const std::string& token = "token", const std::string& id = "20001") const {
        return Avatar(body, id, token).errorCode;
    }
    // Reads the file directly and not through the server, so a test sees what was stored and not
    // what an answer claims.
    qn::AvatarData Stored(const std::string& avatarId) const {
        return Decoded<qn::AvatarData>(test::ReadFile(folder.path() / "root/avatars" / (avatarId + ".pb")));
    }
    // Writes the read request by hand as bytes. The id's length goes into a single byte ahead of
    // it, 5 for "empty", which holds for ids of up to 127 characters.
    static std::string AskFor(const std::string& avatarId) {
        return "\12\1r\22" + std::string(1, static_cast<char>(avatarId.size())) + avatarId;
    }

    test::TempFolder folder;
};

// The file in the root is laid over the configuration the server makes itself: a value replaces or
// adds a key, null takes the key out, and keys the file leaves alone, such as res_url, stay.
TEST_F(ServerServices, ConfigurationPointsAtTheServerAndCanBePatched) {
    folder.Write("root/config.json", R"({"min_version": null, "clearFlags": "content"})");
    const auto configuration = nlohmann::json::parse(Handle({"GET", "/config.json"}).body);
    EXPECT_EQ(configuration["res_url"], "http://here/");
    EXPECT_EQ(configuration["clearFlags"], "content");
    EXPECT_FALSE(configuration.contains("min_version"));

    // A patch that is not valid JSON is answered with 500 and not passed over in silence.
    folder.Write("root/config.json", R"({"res_url": )");
    EXPECT_EQ(Handle({"GET", "/config.json"}).status, 500);
}

TEST_F(ServerServices, ServesFilesButNothingOutsideItsRoot) {
    EXPECT_EQ(RawFile("ad/be.bytes").body, "archive");
    EXPECT_EQ(Content("resfile", "mesh").body, "mesh");

    const auto secret = folder.path() / "secret.bytes";
    // The link lies inside the root but its target does not, so checking the name alone would let
    // it through.
    std::filesystem::create_symlink(secret, folder.path() / "root/res/link");
    // Joined to their folders as they stand, the names with ".." would reach the real secret:
    // root/content/resfile/../../../secret.bytes is the file beside the root. An absolute path is
    // tried too, because joining one with std::filesystem discards the folder before it. "ad" is a
    // folder, and the empty name stands for the resource folder itself.
    for (const Answer& answer : {RawFile("../../secret.bytes"), RawFile(secret), RawFile("link"), RawFile("ad"),
                                 RawFile(""), Content("..", "../secret"), Content("resfile", "../../../secret")}) {
        EXPECT_EQ(answer.status, 404);
    }
}

// Codes seen here: 8 for a wrong token, 5 for an unknown message id, 4 for a body that does not
// parse, 3 for a stored record that does not parse, and 7 for an avatar that is not found. A name
// that leads out of the folder gets the same 7, so the answer does not tell whether the file
// exists.
TEST_F(ServerServices, BadAvatarRequestsGetTheirErrorCode) {
    EXPECT_EQ(AvatarCode(AskFor("empty")), 0);
    EXPECT_EQ(AvatarCode(AskFor("empty"), "other"), 8);
    EXPECT_EQ(AvatarCode(AskFor("empty"), "token", "1"), 5);
    EXPECT_EQ(AvatarCode("junk"), 4);
    EXPECT_EQ(AvatarCode(AskFor("damaged")), 3);
    EXPECT_EQ(AvatarCode(AskFor("nobody")), 7);
    EXPECT_EQ(AvatarCode(AskFor("../../secret")), 7);
}

TEST_F(ServerServices, UpdateReplacesTheCarriedPairsAndRemovesBytesWithoutAValue) {
    // Keys 0 and 14 will be replaced, 3 removed and 5 left alone. Key 13 is replaced as well,
    // while 158 and 18 are new.
    folder.Write("root/avatars/a.pb", Encoded(qn::AvatarData::CreateBuilder()
                                                  .AddBPair(BytesPair(0, "old"))
                                                  .AddBPair(BytesPair(3, "mesh"))
                                                  .AddBPair(BytesPair(5, "texture"))
                                                  .AddSPair(TextPair(13, "hair"))
                                                  .AddIPair(NumberPair(14, 1))
                                                  .Build()));
    // The pairs are deliberately out of key order, 3 before 0 and 18 before 13, while the expected
    // record below has them ascending.
    const auto carried = qn::AvatarData::CreateBuilder()
                             .AddBPair(BytesPair(3, std::nullopt))
                             .AddBPair(BytesPair(0, "new"))
                             .AddBPair(BytesPair(158, "lashes"))
                             .AddSPair(TextPair(18, "lip"))
                             .AddSPair(TextPair(13, "short hair"))
                             .AddIPair(NumberPair(14, 2))
                             .BuildPartial();
    const Answer answer = Avatar(UpdateBody("a", carried), "20002");
    ASSERT_EQ(answer.errorCode, 0);
    const auto response = Decoded<qn::ResponseUpdateAvatar>(answer.body);
    EXPECT_EQ(response.RoleId(), "r");
    EXPECT_EQ(response.AvatarId(), "a");

    // Compares the whole record, so a leftover pair, a duplicate or a different order fails as
    // well as a wrong value. Key 5 was not carried and must survive.
    EXPECT_EQ(Stored("a"), qn::AvatarData::CreateBuilder()
                               .AddBPair(BytesPair(0, "new"))
                               .AddBPair(BytesPair(5, "texture"))
                               .AddBPair(BytesPair(158, "lashes"))
                               .AddSPair(TextPair(13, "short hair"))
                               .AddSPair(TextPair(18, "lip"))
                               .AddIPair(NumberPair(14, 2))
                               .Build());
    // The temporary file is gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path() / "root/avatars"), {}), 3);
}

TEST_F(ServerServices, CreateStoresTheCarriedFieldsUnderANewIdAndAnswersWithTheRecord) {
    // Key 3 has no value. In a new record there is nothing to remove, so the pair must simply not
    // be stored.
    const auto carried = qn::AvatarData::CreateBuilder()
                             .AddBPair(BytesPair(0, "primary"))
                             .AddBPair(BytesPair(3, std::nullopt))
                             .AddBPair(BytesPair(5, "face"))
                             .AddSPair(TextPair(13, "hair"))
                             .AddIPair(NumberPair(14, 2))
                             .BuildPartial();
    const auto expected = qn::AvatarData::CreateBuilder()
                              .AddBPair(BytesPair(0, "primary"))
                              .AddBPair(BytesPair(5, "face"))
                              .AddSPair(TextPair(13, "hair"))
                              .AddIPair(NumberPair(14, 2))
                              .Build();
    // Starts with the ids already in the folder, so the insert below fails if a new avatar reuses
    // one of them or the id from the round before.
    std::set<std::string> ids = {"empty", "damaged"};
    for (int i = 0; i < 2; ++i) {
        const Answer answer = Avatar(CreateBody(carried), "20000");
        ASSERT_EQ(answer.errorCode, 0);
        const auto response = Decoded<qn::ResponseCreateAvatar>(answer.body);
        EXPECT_EQ(response.RoleId(), "r");
        EXPECT_TRUE(ids.insert(response.AvatarId()).second) << response.AvatarId();
        // The id becomes a file name, so it must be usable as one path component.
        EXPECT_TRUE(IsPathComponent(response.AvatarId()));
        // The answer and the file must agree: the record sent back is the one that was stored,
        // without the valueless pair.
        EXPECT_EQ(response.AvatarData(), expected);
        EXPECT_EQ(Stored(response.AvatarId()), expected);
    }
    // Two records from the fixture and two new ones. A higher count would mean that something else
    // was left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path() / "root/avatars"), {}), 4);
}

TEST_F(ServerServices, BadUploadsGetTheirErrorCodeAndChangeNothing) {
    const auto secret = folder.path() / "secret.pb";
    // The link has the name of a stored avatar but leads outside the root. Following it would let
    // an update or a delete act on a file the server must not touch.
    std::filesystem::create_symlink(secret, folder.path() / "root/avatars/link.pb");
    const auto carried = qn::AvatarData::CreateBuilder().AddBPair(BytesPair(0, "face")).Build();
    const std::string withoutAvatar =
        Encoded(qn::RequireUpdateAvatar::CreateBuilder().SetRoleId("r").SetAvatarData(carried).BuildPartial());
    // Names an avatar that exists, so the 4 expected for this body comes from the pair without a
    // key and cannot be confused with the 7 for an unknown avatar.
    const std::string withoutKey =
        UpdateBody("empty", qn::AvatarData::CreateBuilder()
                                .AddSPair(qn::KeyValueString::CreateBuilder().SetValue("x").BuildPartial())
                                .BuildPartial());
    // In each case a single thing is wrong, so the code can be put down to it. The cases share one
    // folder and run in turn, which works only as long as none of them changes it.
    const struct {
        const char* name;
        std::string id;
        std::string body;
        std::string token;
        int code;
    } cases[] = {
        {"update of an unknown avatar", "20002", UpdateBody("nobody", carried), "token", 7},
        {"update outside the folder", "20002", UpdateBody("../../secret", carried), "token", 7},
        {"update through a link", "20002", UpdateBody("link", carried), "token", 7},
        {"update of a damaged record", "20002", UpdateBody("damaged", carried), "token", 3},
        {"update that does not parse", "20002", "junk", "token", 4},
        {"update without an avatar id", "20002", withoutAvatar, "token", 4},
        {"update with a pair without a key", "20002", withoutKey, "token", 4},
        {"update with another token", "20002", UpdateBody("empty", carried), "other", 8},
        {"create that does not parse", "20000", "junk", "token", 4},
        {"create without a role id", "20000",
         Encoded(qn::RequireCreateAvatar::CreateBuilder().SetAvatarData(carried).BuildPartial()), "token", 4},
        {"create without avatar data", "20000",
         Encoded(qn::RequireCreateAvatar::CreateBuilder().SetRoleId("r").BuildPartial()), "token", 4},
        {"create with a pair without a key", "20000",
         Encoded(qn::RequireCreateAvatar::CreateBuilder()
                     .SetRoleId("r")
                     .SetAvatarData(qn::AvatarData::CreateBuilder()
                                        .AddIPair(qn::KeyValueInteger::CreateBuilder().SetValue(1).BuildPartial())
                                        .BuildPartial())
                     .BuildPartial()),
         "token", 4},
        {"create with another token", "20000", CreateBody(carried), "other", 8},
        {"delete of an unknown avatar", "20003", DeleteBody("nobody"), "token", 7},
        {"delete outside the folder", "20003", DeleteBody("../../secret"), "token", 7},
        {"delete through a link", "20003", DeleteBody("link"), "token", 7},
        {"delete that does not parse", "20003", "junk", "token", 4},
        {"delete with another token", "20003", DeleteBody("empty"), "other", 8},
    };
    // The name is printed on failure, since the codes repeat and would not tell which case it was.
    for (const auto& [name, id, body, token, code] : cases)
        EXPECT_EQ(Avatar(body, id, token).errorCode, code) << name;

    // Several refused requests named these very records, so their contents show that the refusal
    // came before the write.
    EXPECT_EQ(test::ReadFile(folder.path() / "root/avatars/empty.pb"), "");
    EXPECT_EQ(test::ReadFile(folder.path() / "root/avatars/damaged.pb"), "\12\77");
    EXPECT_EQ(test::ReadFile(secret), "");
    // The link itself must still be there: a delete that unlinked it, or an update that put a file
    // in its place, would fail here even with the secret intact.
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "root/avatars/link.pb"));
    // The records "empty" and "damaged" and the link.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path() / "root/avatars"), {}), 3);
}

TEST_F(ServerServices, DeleteAnswersTheFirstAvatarLeftInNameOrder) {
    // Name order is that of the ids, so "b" comes before "b-c" though "b-c.pb" comes before "b.pb".
    folder.Write("root/avatars/b.pb", "");
    // With the fixture's two records the ids in order are b, b-c, damaged, empty. The text file
    // and the link "a.pb" must not be offered, though "a" would come first.
    folder.Write("root/avatars/b-c.pb", "");
    folder.Write("root/avatars/notes.txt", "");
    std::filesystem::create_symlink(folder.path() / "secret.pb", folder.path() / "root/avatars/a.pb");
    // Each step builds on the deletions before it, so the order matters. After "empty" goes, "b"
    // is first; after "b" it is "b-c", then "damaged", and at the end an empty string because no
    // avatar is left.
    const struct {
        const char* deleted;
        const char* next;
    } steps[] = {{"empty", "b"}, {"b", "b-c"}, {"b-c", "damaged"}, {"damaged", ""}};
    for (const auto& [deleted, next] : steps) {
        const Answer answer = Avatar(DeleteBody(deleted), "20003");
        ASSERT_EQ(answer.errorCode, 0) << deleted;
        const auto response = Decoded<qn::ResponseDeleteAvatar>(answer.body);
        EXPECT_EQ(response.RoleId(), "r");
        // Both id fields carry the avatar that comes next. The deleted id is not sent back.
        EXPECT_EQ(response.AvatarId(), next) << deleted;
        EXPECT_EQ(response.NewAvatarId(), next) << deleted;
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "root/avatars" / (std::string(deleted) + ".pb")));
    }
    // Deleting the same avatar again finds nothing and gets the code for an unknown one.
    EXPECT_EQ(Avatar(DeleteBody("damaged"), "20003").errorCode, 7);
}

// An update reads the record, merges and writes it back. If two of them overlapped, the later
// write would lose the pair of the other and the count at the end would fall below 8.
TEST_F(ServerServices, UpdatesAtOnceAreAllKept) {
    folder.Write("root/avatars/a.pb", "");
    // One object serves all threads, unlike in Handle, so that its own ordering of updates is
    // tested. With std::nullopt for the token, the requests need no authorization header.
    const server::Services services(server::DataFolder(folder.path() / "root"), "http://here/", std::nullopt);
    std::vector<std::thread> writers;
    for (int key = 0; key < 8; ++key) {
        // The key is captured by value because the loop goes on changing it. The services are
        // captured by reference and outlive the threads, which are joined before the test ends.
        writers.emplace_back([&services, key] {
            const auto carried = qn::AvatarData::CreateBuilder().AddIPair(NumberPair(key, 1)).Build();
            services.Handle({"POST", "/avatar/main", {}, {{"x-message-id", "20002"}}, UpdateBody("a", carried)});
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(Stored("a").IPairCount(), 8);
}

TEST_F(ServerServices, SkuIsSentWhenItIsStored) {
    folder.Write("root/skus/s.pb", "\12\1s");
    // The length 7 has to be given because the second byte is zero and would otherwise end the
    // string. The three stored bytes come back at the end, with their length, 3, before them.
    EXPECT_EQ(Handle({"POST", "/mall/sku", {}, {}, "\12\1s"}).body, std::string("\10\0\22\3\12\1s", 7));
    // For a SKU that is not stored, the code 7 is part of the body, whereas the avatar answers are
    // checked through errorCode.
    EXPECT_EQ(Handle({"POST", "/mall/sku", {}, {}, "\12\1t"}).body, "\10\7");
}

// Sets one fault before each request and checks what an ordinary HTTP client makes of it. Faults
// that break off the transfer must show up as a failed request and not as a short body.
TEST(AvatarServer, FaultsChangeTheRealAnswerOnItsWay) {
    test::TestServer server;
    // Each byte equals its offset, so a byte that is moved, lost or changed can be told from its
    // neighbours.
    std::string file(256, '\0');
    for (int i = 0; i < 256; ++i)
        file[i] = static_cast<char>(i);
    server.folder.Write("res/file", file);
    // Garbling keeps the length and changes one byte in every 64, starting at offset 2, to its
    // complement: offset 2 holds 2 and becomes 253, offset 66 becomes 189.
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
        // The fault is set anew for each request. The first case passes an empty one and must get
        // the file unchanged.
        server.Fail(fault);
        const httplib::Result result = client.Get("/res/ua-r?name=file");
        // A failed request becomes std::nullopt, so it can be compared directly with the expected
        // body and never passes for an empty one.
        EXPECT_EQ(result ? std::optional(result->body) : std::nullopt, body) << name;
    }
}

/// The error code of an answer over HTTP, and its body.
std::pair<int, std::string> Post(const test::TestServer& server, const std::string& messageId,
                                 const std::string& body) {
    httplib::Client client("127.0.0.1", server.port());
    const httplib::Result result =
        client.Post("/avatar/main", {{"X-Message-Id", messageId}}, body, "application/octet-stream");
    // A refused avatar request still has HTTP status 200, and its code travels in a header. This
    // is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value, so the missing result is handled separately below.
    EXPECT_TRUE(result && result->status == 200);
    if (!result)
        return {-1, ""};
    // A missing header means success and is read as 0, while -1 above stands for no answer at all.
    return {result->has_header("X-Error-Code") ? std::stoi(result->get_header_value("X-Error-Code")) : 0, result->body};
}

TEST(AvatarServer, ServesWhatWasUploadedAfterARestart) {
    const test::TempFolder data;
    data.Write(
        "avatars/a.pb",
        Encoded(qn::AvatarData::CreateBuilder().AddBPair(BytesPair(0, "old")).AddBPair(BytesPair(3, "mesh")).Build()));
    // The upload is built with the library's own C interface and not with the builders used
    // elsewhere, so the test also shows that the two sides agree on the message.
    const auto bag = ABase::NativeRef::Adopt(AModules_AvatarDataBridge_New());
    const auto face =
        ABase::NativeRef::Adopt(AIO_DataChunk_New(reinterpret_cast<const std::uint8_t*>("new"), 3).handle);
    AModules_AvatarDataBridge_AddBinary(bag.get(), 0, face.get());
    // A null chunk adds the key without a value. The server takes that as a removal, so "mesh"
    // must be gone afterwards.
    AModules_AvatarDataBridge_AddBinary(bag.get(), 3, nullptr);
    const auto update = ABase::NativeRef::Adopt(AModules_PBMessage_UpdateAvatar("r", "a", bag.get(), nullptr));
    const Bytes body = AIO::DataChunk(update.get()).ToBytes();
    const std::string get = Encoded(qn::RequireGetAvatar::CreateBuilder().SetRoleId("r").SetAvatarId("a").Build());

    // The server is a temporary that ends with this statement, so each Post here talks to a newly
    // started one. Only the folder, declared first and destroyed last, joins them.
    EXPECT_EQ(Post(test::TestServer({.root = data.path()}), "20002", std::string(body.begin(), body.end())).first, 0);
    const auto [code, answer] = Post(test::TestServer({.root = data.path()}), "20001", get);
    ASSERT_EQ(code, 0);
    // Key 0 has its new value and key 3 is gone, read back by a server that never saw the update.
    EXPECT_EQ(Decoded<qn::ResponseGetAvatar>(answer).AvatarData(),
              qn::AvatarData::CreateBuilder().AddBPair(BytesPair(0, "new")).Build());

    EXPECT_EQ(Post(test::TestServer({.root = data.path()}), "20003", DeleteBody("a")).first, 0);
    EXPECT_EQ(Post(test::TestServer({.root = data.path()}), "20001", get).first, 7);
}

// The data folder starts without an "avatars" folder, so the create has to work without one. Key 3
// is added with a null chunk and must be absent from the record that is read back.
TEST(AvatarServer, CreatedAvatarIsServedLikeAnyOtherFromAFolderThatHeldNone) {
    const test::TempFolder data;
    const auto bag = ABase::NativeRef::Adopt(AModules_AvatarDataBridge_New());
    const auto face =
        ABase::NativeRef::Adopt(AIO_DataChunk_New(reinterpret_cast<const std::uint8_t*>("face"), 4).handle);
    AModules_AvatarDataBridge_AddBinary(bag.get(), 5, face.get());
    AModules_AvatarDataBridge_AddBinary(bag.get(), 3, nullptr);
    const auto create = ABase::NativeRef::Adopt(AModules_PBMessage_CreateAvatar("r", "", "", bag.get()));
    const Bytes body = AIO::DataChunk(create.get()).ToBytes();

    const test::TestServer server({.root = data.path()});
    const auto [code, answer] = Post(server, "20000", std::string(body.begin(), body.end()));
    ASSERT_EQ(code, 0);
    // The server chooses the id, so the read that follows can be built only after this answer has
    // been decoded.
    const std::string avatarId = Decoded<qn::ResponseCreateAvatar>(answer).AvatarId();
    const std::string get = Encoded(qn::RequireGetAvatar::CreateBuilder().SetRoleId("r").SetAvatarId(avatarId).Build());
    const auto [getCode, got] = Post(server, "20001", get);
    ASSERT_EQ(getCode, 0);
    EXPECT_EQ(Decoded<qn::ResponseGetAvatar>(got).AvatarData(),
              qn::AvatarData::CreateBuilder().AddBPair(BytesPair(5, "face")).Build());
}

/// What the last read of the answer to a plain request returns: 0 for a connection that was closed, -1 with `errno` set
/// for one that broke.
int LastRead(int port) {
    // Uses a raw socket because the HTTP client reports a closed and a broken connection alike as
    // a failed request, and the difference is what the caller tests.
    const int connection = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(static_cast<std::uint16_t>(port))};
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    EXPECT_EQ(connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const std::string_view request = "GET /res/ua-r?name=file HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    EXPECT_EQ(send(connection, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    char buffer[4096];
    ssize_t read = 0;
    // Discards what arrives until recv returns 0 or -1. The loop has no limit of its own and
    // relies on the server to end the connection.
    while ((read = recv(connection, buffer, sizeof buffer, 0)) > 0) {
    }
    // close may change errno, so the value left by recv is put aside and restored for the caller.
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
    // Reads the errno that LastRead preserved, so no call that may set it should be put between
    // the two checks.
    EXPECT_EQ(errno, ECONNRESET);
}

// The first server has to stay alive while the second is constructed, since it is what holds the
// port. The failure must come out of the constructor as an exception.
TEST(AvatarServer, RefusesAPortThatIsTaken) {
    const test::TestServer first;
    EXPECT_THROW(test::TestServer({.port = first.port()}), std::runtime_error);
}

} // namespace
