/*
 * Sends the client's requests to a local test server and compares the exact bytes that go out and
 * come back. Check covers the shop, account and closet requests: it fills a request, queues a
 * canned reply, runs frames through Exchange until the callback reports, then looks at the
 * server's last recorded request. The avatar and client report tests call Exchange themselves,
 * because their bodies are parsed instead of compared as bytes. A reply must be queued before the
 * request that is to receive it.
 */
#include "content/assets/AssetManager.h"
#include "io/DataChunk.h"
#include "net/operations/AccountRequests.h"
#include "net/operations/ClosetRequests.h"
#include "net/operations/NetReportClientInfo.h"
#include "net/operations/NetRequireGetAvatar.h"
#include "net/operations/ShopRequests.h"
#include "tests/net/NetTest.h"
#include "wardrobe/ECClosetHelper.h"
#include "wardrobe/ECUser.h"

namespace {

namespace qn = com::corvantad::qn;
using namespace std::string_literals;

Bytes BytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

class Operations : public test::NetTest {
protected:
    // Send returns before the answer is in, so frames run until the callback fills `result`. A
    // request that never calls back fails the expectation and counts as unsuccessful.
    bool Exchange(const Ref<NetMessage>& request) {
        std::optional<bool> result;
        request->Send([&](bool success) { result = success; });
        EXPECT_TRUE(FramesUntil([&] { return result.has_value(); }));
        return result.value_or(false);
    }

    /// Fills a request, checks where and what it sends, and has it take in `answer`.
    template <class Request>
    void Check(const std::string& route, void (*fill)(Request&), const std::string& body, const std::string& answer) {
        SCOPED_TRACE(route);
        const auto request = MakeRef<Request>();
        fill(*request);
        // Despite its name, Fail also queues an ordinary reply: without an errorCode the exchange
        // succeeds.
        server.Fail(server::Fault::Reply({.body = answer}));
        ASSERT_TRUE(Exchange(request));
        const server::Request sent = server.Requests().back();
        // Path and message id are compared as one text. A route that ends in "#" therefore expects
        // an empty id.
        EXPECT_EQ(sent.path + "#" + sent.Header("x-message-id"), route);
        EXPECT_EQ(sent.body, body);
        // The parsed reply is written out again, so `answer` must list its fields just as the
        // writer would.
        EXPECT_EQ(request->resp->ToByteArray(), BytesOf(answer));
    }
};

TEST_F(Operations, GetAvatarListsEveryFieldAndReceivesOnlyWhatDiffers) {
    auto avatar = qn::AvatarData::CreateBuilder();
    for (const int key : {0, 3, 5})
        avatar.AddBPair(qn::KeyValueBytes::CreateBuilder().SetKey(key).SetValue(BytesOf("123456789")).Build());
    avatar.AddSPair(qn::KeyValueString::CreateBuilder().SetKey(13).SetValue("bob").Build());
    server.Store("avatars/one.pb", avatar.Build());

    const auto cache = std::make_shared<AIO::ADataChunkDictionary>();
    // Three cases meet here. Key 0 is cached with other bytes, key 3 with the same bytes, and key
    // 5 not at all, so only 0 and 5 may come back.
    cache->Set("primaryData", MakeRef<AIO::DataChunk>(BytesOf("stale")));
    cache->Set("headMeshData", MakeRef<AIO::DataChunk>(BytesOf("123456789")));
    const auto request = MakeRef<NetRequireGetAvatar>(cache);
    request->roleId = "demo";
    request->avatarId = "one";
    ASSERT_TRUE(Exchange(request));

    const auto sent = qn::RequireGetAvatar::ParseFrom(BytesOf(server.Requests()[0].body));
    EXPECT_FALSE(sent.HasAvatarToken());
    ASSERT_EQ(sent.FieldCRCCount(), 206);
    // The CRC-32 of "123456789" is 0xCBF43926. A field that is not in the cache reports 0.
    EXPECT_EQ(sent.GetFieldCRC(3).Value(), 0xCBF43926);
    EXPECT_EQ(sent.GetFieldCRC(5).Value(), 0);
    // Index and key part ways by here: index 7 holds key 8.
    EXPECT_EQ(sent.GetFieldCRC(7).Key(), 8);

    const qn::AvatarData received = request->resp->AvatarData();
    ASSERT_EQ(received.BPairCount(), 2);
    EXPECT_EQ(received.GetBPair(0).Key(), 0);
    EXPECT_EQ(received.GetBPair(1).Key(), 5);
    EXPECT_EQ(received.GetSPair(0).Value(), "bob");
}

// In the bodies, an octal escape is a tag or a length.
TEST_F(Operations, ShopRequestsGoPlainAndLeaveOutEmptyFilters) {
    using namespace APlainNet;
    // The s suffix keeps the zero byte, at which a plain literal would end when it becomes a
    // string.
    const std::string ok = "\10\0"s;
    Check<SKURequest>(
        "/mall/sku#", [](auto& r) { r.skuId = "abc"; }, "\12\3abc", ok + "\22\3\12\1s");
    Check<SKUInfoListForSPURequest>(
        "/mall/skus#", [](auto& r) { r.spuId = "p"; }, "\12\1p", ok);
    // Zero numbers are sent, but the empty name filter is not. \120, \130 and \140 are the tags of
    // fields 10, 11 and 12, which carry 1, 2 and 3.
    Check<SPUInfoListRequest>(
        "/mall/spus#", [](auto& r) { r.brandId = "b", r.pageIndex = 1, r.pageSize = 2, r.pageCount = 3; },
        "\10\0\22\1b\120\1\130\2\140\3"s, ok);
    Check<BrandInfoListRequest>(
        "/mall/brands#", [](auto& r) { r.productCategory = 4, r.nameLike = "n"; }, "\10\4\22\1n\120\0\130\0\140\0"s,
        ok);
}

TEST_F(Operations, AccountRequests) {
    const auto login = [](auto& r) { r.accountName = "a", r.password = "p", r.deviceCode = "d"; };
    Check<NetRequireLogin>("/avatar/login#10001", login, "\12\1a\22\1p\32\1d", "\12\1a\22\1r\32\1v\40\1");
    Check<NetRequireLoginToken>("/sso/login#13000", login, "\12\1a\22\1p\32\1d", "\12\1t");
    // Shares its path with the login, so only the message id tells them apart. Unlike the shop's
    // filters, the unset texts go out with length 0.
    Check<NetRequireRegister>(
        "/avatar/login#10000", [](auto& r) { r.accountName = "a", r.password0 = "p", r.password1 = "q"; },
        "\12\0\22\1a\32\1p\42\1q\50\0\62\0"s, "\12\1a\22\1r");
}

TEST_F(Operations, ClosetRequests) {
    // Requests that are given no targetRoleId send this id as field 1.
    ECUser::instance().curRole().setId("me");
    Check<NetRequireDeleteClosetItem>(
        "/avatar/main#200003", [](auto& r) { r.closetItemId = "i"; }, "\12\2me\22\1i", "\12\1r\20\1");
    // \242\1 is a tag of two bytes: 34 + 128 = 162, which is field 20 with a length. The tag hash
    // goes out as the text "hair".
    Check<NetRequireClosetItems>(
        "/avatar/main#200000",
        [](auto& r) {
            r.pageIndex = 1, r.pageCount = 2, r.itemCountPerPage = 3;
            r.productTagsHash = ECClosetHelper::productTagsHash_ECTouFaWindow;
        },
        "\12\2me\20\1\30\2\40\3\242\1\4hair", "\12\1r\20\5");
    Check<NetRequireClosetItem>(
        "/avatar/main#200001", [](auto& r) { r.targetRoleId = "r", r.closetItemId = "i"; }, "\12\1r\22\1i", "\12\1r");
    Check<NetRequireGenClosetItemFromProduct>(
        "/avatar/main#200002", [](auto& r) { r.commodityId = "c", r.productId = "p"; }, "\12\1c\22\1p",
        "\12\1c\22\1p\32\11\12\1i\242\1\3\12\1s");
    // Field 2 repeats once for each id in both directions: "i" and "j" go out, 1 and 0 come back.
    Check<NetRequireIsClosetItemsExist>(
        "/avatar/main#200010",
        [](auto& r) {
            r.targetRoleId = "r", r.closetItemIdList = {"i", "j"};
        },
        "\12\1r\22\1i\22\1j", "\12\1r\20\1\20\0"s);
}

TEST_F(Operations, ClientReportDescribesTheDeviceAndNotesItsAcceptance) {
    AssetManager::Initialize();
    server.Fail(server::Fault::Reply({.errorCode = 3, .body = "no"}));
    EXPECT_FALSE(Exchange(MakeRef<NetReportClientInfo>()));
    EXPECT_FALSE(std::filesystem::exists(NetReportClientInfo::clientInfoFilePath()));
    server.Fail(server::Fault::Reply({.body = "yes"}));
    EXPECT_TRUE(Exchange(MakeRef<NetReportClientInfo>()));
    EXPECT_THAT(test::ReadFile(NetReportClientInfo::clientInfoFilePath()), testing::MatchesRegex("[-0-9]+ [:0-9]+"));

    const auto report = qn::ReportClientInfo::ParseFrom(BytesOf(server.Requests().back().body));
    EXPECT_EQ(report.RoleId(), "unknown");
    // The conversion throws on a value that is not a string, so numbers must travel as text too.
    const auto info = nlohmann::json::parse(report.Info()).get<std::map<std::string, std::string>>();
    EXPECT_EQ(info.size(), 10);
    EXPECT_GE(std::stoi(info.at("supportedRenderTargetCount")), 4);
}

} // namespace
