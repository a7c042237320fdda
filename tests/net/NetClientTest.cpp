#include "core/ModuleShutdown.h"
#include "net/operations/AccountRequests.h"
#include "net/operations/ShopRequests.h"
#include "tests/net/NetTest.h"
#include "ui/TipCriticalErrorWindow.h"

namespace {

namespace NetHub = AModules::NetHub;
using server::Fault;
using testing::ElementsAre;
using testing::IsEmpty;

class RequestQueue : public test::NetTest {
protected:
    /// Asks for a SKU and notes the result as "id+" or "id-".
    void Ask(const std::string& id, const Action& then = {}) {
        const auto request = MakeRef<APlainNet::SKURequest>();
        request->skuId = id;
        request->Send([this, request, then](bool success) {
            EXPECT_EQ(request->resp.has_value(), success);
            results.push_back(request->skuId + (success ? "+" : "-"));
            if (then)
                then();
        });
    }

    void Login() {
        MakeRef<NetRequireLogin>()->Send([this](bool success) { results.emplace_back(success ? "login+" : "login-"); });
    }

    /// The one-letter SKU ids that the server has been asked for.
    std::string Asked() const {
        std::string ids;
        for (const server::Request& request : server.Requests())
            ids += request.body.back();
        return ids;
    }

    [[nodiscard]] bool WaitForResults(std::size_t count) {
        return FramesUntil([&] { return results.size() >= count; });
    }

    int LastAction() const { return host.SentOfType("CriticalErrorBox").back()["body"]["actionType"]; }

    std::vector<std::string> results;
};

TEST_F(RequestQueue, RequestsGoOneAtATimeInOrder) {
    const auto objectsBefore = Object_GetLiveCount();
    server.Fail(Fault::Stall());
    Ask("a", [&] { Ask("c"); });
    Ask("b");
    ASSERT_TRUE(WaitForRequests(1));
    Settle();
    EXPECT_EQ(Asked(), "a");

    server.ReleaseStalled();
    ASSERT_TRUE(WaitForResults(3));
    EXPECT_THAT(results, ElementsAre("a+", "b+", "c+"));
    EXPECT_EQ(Asked(), "abc");
    const auto requests = server.Requests();
    EXPECT_TRUE(std::ranges::all_of(requests, [&](const auto& r) { return r.peerPort == requests[0].peerPort; }))
        << "one connection serves them all";
    EXPECT_EQ(Object_GetLiveCount(), objectsBefore);
}

TEST_F(RequestQueue, SilenceGivesThreeAttemptsThenTwoAfterEachConfirmation) {
    ANet_SetTimeout(kShortTimeout);
    server.Fail(Fault::Stall(), 5);
    Ask("a");
    Ask("b");
    ASSERT_TRUE(WaitForBoxes(1));
    Settle();
    EXPECT_EQ(Asked(), "aaa");

    ConfirmTip();
    ASSERT_TRUE(WaitForBoxes(2));
    EXPECT_EQ(Asked(), "aaaaa");
    EXPECT_THAT(server.Requests(), testing::Each(server.Requests().front()));
    EXPECT_THAT(results, IsEmpty());

    ANet_SetTimeout(30);
    ConfirmTip();
    ASSERT_TRUE(WaitForResults(2));
    EXPECT_THAT(results, ElementsAre("a+", "b+"));
    EXPECT_THAT(host.BoxContents(), ElementsAre("NetGeneralError", "NetGeneralError"));
}

TEST_F(RequestQueue, ATipHoldsBackEvenTheFirstRequest) {
    NetHub::ShowNetErrorTip(NetHub::NetErrorType::NetNotReachable);
    Ask("a");
    Settle();
    EXPECT_EQ(Asked(), "");
    ConfirmTip();
    ASSERT_TRUE(WaitForResults(1));
    EXPECT_THAT(host.BoxContents(), ElementsAre("NetNotAvailable"));
}

TEST_F(RequestQueue, FatalServerCodesRaiseTheirBoxAndFailTheRequestsQueuedBehindUnsent) {
    const std::tuple<int, const char*, int> cases[] = {
        {1, "MemoryError", 0}, {2, "ServerAbnormal", 1}, {6, "MemoryError", 0}, {8, "SessionExpired", 1}};
    for (const auto& [code, key, action] : cases) {
        SCOPED_TRACE(code);
        host.sent.clear();
        results.clear();
        server.Fail(Fault::ErrorCode(code));
        Ask("a");
        Ask("b");
        Ask("c");
        ASSERT_TRUE(WaitForResults(3));
        EXPECT_THAT(results, ElementsAre("a-", "b-", "c-"));
        EXPECT_THAT(host.BoxContents(), ElementsAre(key));
        EXPECT_EQ(LastAction(), action);
        // A request made afterwards finds the queue empty.
        Ask("d");
        ASSERT_TRUE(WaitForResults(4));
        EXPECT_EQ(results.back(), "d+");
        EXPECT_THAT(host.BoxContents(), ElementsAre(key));
    }
    EXPECT_EQ(Asked(), "adadadad");
}

TEST_F(RequestQueue, OtherFailuresEndOnlyTheirOwnRequest) {
    server.Fail(Fault::Reply({.errorCode = 3, .body = "ignored"}));
    server.Fail(Fault::Reply({.body = ""}));
    server.Fail(Fault::Reply({.body = "\x12\x7F junk"}));
    for (const char* id : {"a", "b", "c", "d"})
        Ask(id);
    ASSERT_TRUE(WaitForResults(4));
    EXPECT_THAT(results, ElementsAre("a-", "b-", "c-", "d+"));
    EXPECT_THAT(host.BoxContents(), IsEmpty());
    EXPECT_TRUE(Logged("mall/sku answered with a message that cannot be read: The message has a field that is longer"));
}

TEST_F(RequestQueue, AThrowingCallbackEndsOnlyItsOwnRequest) {
    Ask("a", [] { throw std::runtime_error("bad callback"); });
    Ask("b");
    ASSERT_TRUE(WaitForResults(2));
    EXPECT_THAT(results, ElementsAre("a+", "b+"));
    EXPECT_EQ(Asked(), "ab");
    EXPECT_THAT(host.BoxContents(), ElementsAre("NetGeneralError"));
    EXPECT_EQ(LastAction(), 1);
    EXPECT_TRUE(Logged("Handling the answer to mall/sku failed. Message:bad callback StackTrace:"));
}

TEST_F(RequestQueue, AFailedAnswerThatNothingHandlesRaisesOneBoxAndTheQueueGoesOn) {
    using enum TipCriticalErrorWindow::ActionType;
    const std::pair<std::string, TipCriticalErrorWindow::ActionType> cases[] = {{"", QuitApp},
                                                                                {"\x12\x7F junk", Relogin_QuitApp}};
    for (const auto& [body, action] : cases) {
        SCOPED_TRACE(body);
        host.sent.clear();
        results.clear();
        server.Fail(Fault::Reply({.body = body}));
        const auto unheard = MakeRef<APlainNet::SKURequest>();
        unheard->skuId = "c";
        unheard->Send({});
        Ask("d");
        ASSERT_TRUE(WaitForResults(1));
        EXPECT_THAT(results, ElementsAre("d+"));
        EXPECT_THAT(host.BoxContents(), ElementsAre("NetGeneralError"));
        EXPECT_EQ(LastAction(), static_cast<int>(action));
    }
    EXPECT_EQ(Asked(), "cdcd");
}

TEST_F(RequestQueue, ARequestWhoseBodyCannotBeBuiltFailsOnceWithTheMemoryBoxAndTheQueueGoesOn) {
    server.Fail(Fault::Stall());
    Ask("a");
    MakeRef<NetMessage>()->Send([this](bool success) { results.emplace_back(success ? "bodiless+" : "bodiless-"); });
    Ask("b");
    ASSERT_TRUE(WaitForRequests(1));
    EXPECT_THAT(host.BoxContents(), IsEmpty());

    server.ReleaseStalled();
    ASSERT_TRUE(WaitForResults(3));
    Settle();
    EXPECT_THAT(results, ElementsAre("a+", "bodiless-", "b+"));
    EXPECT_EQ(Asked(), "ab");
    EXPECT_THAT(host.BoxContents(), ElementsAre("MemoryError"));
    EXPECT_EQ(LastAction(), 1);
}

TEST_F(RequestQueue, ShutdownFailsEachRequestOnceAndIgnoresLateAnswers) {
    server.Fail(Fault::Stall());
    Ask("a");
    Ask("b");
    ASSERT_TRUE(WaitForRequests(1));
    ModuleShutdown::setShutdowning(true);
    client().Shutdown();
    server.ReleaseStalled();
    Settle();
    EXPECT_THAT(results, ElementsAre("a-", "b-"));
    EXPECT_THAT(host.sent, IsEmpty());
}

TEST_F(RequestQueue, ARequestMadeDuringTeardownDoesNotBlockTheResume) {
    for (const int framesBeforeResume : {0, 1}) {
        results.clear();
        Ask("a", [&] { Ask("b"); });
        ModuleShutdown::setShutdowning(true);
        client().Shutdown();
        TessilEnvironment_Shutdown(1);
        Frames(framesBeforeResume);

        ModuleShutdown::setShutdowning(false);
        StartNativeLibrary();
        NetClient::Initialize();
        Ask("c");
        ASSERT_TRUE(WaitForResults(3));
        EXPECT_THAT(results, ElementsAre("a-", "b-", "c+"));
        EXPECT_THAT(host.sent, IsEmpty());
    }
}

TEST_F(RequestQueue, OnlyEnvelopedRequestsCarrySessionAndToken) {
    client().AddTokenType(0, "authorization", "avatar-token");
    client().AddTokenType(1, "authorization", "mall-token");
    int expiries = 0;
    client().SetToken("phone", "shop", [&] { ++expiries; });
    client().setSession("0:demo42:1");
    server.Fail(Fault::ErrorCode(8), 1, "login");
    Ask("a");
    Login();
    ASSERT_TRUE(WaitForResults(2));

    using testing::Pair;
    const auto requests = server.Requests();
    EXPECT_EQ(requests[0].Header("device-id"), "phone");
    EXPECT_EQ(requests[0].Header("authorization") + requests[0].Header("x-session"), "");
    EXPECT_THAT(requests[1].headers,
                testing::IsSupersetOf({Pair("x-message-id", "10001"), Pair("x-message-version", "0"),
                                       Pair("x-encode-type", "0"), Pair("x-session", "0:demo42:1"),
                                       Pair("authorization", "avatar-token"), Pair("merchantno", "shop")}));
    EXPECT_EQ(expiries, 1);
}

TEST_F(RequestQueue, Status401ReportsAnExpiredTokenForEnvelopedRequestsOnly) {
    int expiries = 0;
    client().SetToken("phone", "shop", [&] { ++expiries; });
    const std::pair<Action, int> cases[] = {{[&] { Ask("a"); }, 0}, {[&] { Login(); }, 1}};
    for (const auto& [send, expected] : cases) {
        server.Fail(Fault::Status(401));
        send();
        ASSERT_TRUE(WaitForBoxes(1));
        EXPECT_THAT(host.BoxContents(), ElementsAre("GeneralError"));
        EXPECT_EQ(expiries, expected);
        host.sent.clear();
        NetClient::Initialize();
    }
}

TEST_F(RequestQueue, EachStatusEndsItsRequestOrHoldsItForTheTip) {
    struct Row {
        int status;
        bool tip;
        std::vector<std::string> results;
        std::vector<std::string> boxes;
    };
    const Row rows[] = {
        {400, false, {"a-", "b+"}, {}},
        {403, false, {"a-", "b+"}, {}},
        {404, false, {"a-", "b+"}, {}},
        {410, false, {"a-", "b+"}, {}},
        {431, false, {"a-", "b+"}, {}},
        {499, false, {"a-", "b+"}, {}},
        {408, true, {"a+", "b+"}, {"NetGeneralError"}},
        {429, true, {"a+", "b+"}, {"NetGeneralError"}},
        {500, true, {"a+", "b+"}, {"NetGeneralError"}},
        {503, true, {"a+", "b+"}, {"NetGeneralError"}},
        // The quit box cannot be confirmed, and holds nothing back.
        {302, false, {"a-", "b+"}, {"GeneralError"}},
        {401, false, {"a-", "b+"}, {"GeneralError"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.status);
        host.sent.clear();
        results.clear();
        server.Fail(Fault::Status(row.status));
        Ask("a");
        Ask("b");
        if (row.tip) {
            ASSERT_TRUE(WaitForBoxes(1));
            Settle();
            EXPECT_THAT(results, IsEmpty());
            ConfirmTip();
        }
        ASSERT_TRUE(WaitForResults(2));
        EXPECT_EQ(results, row.results);
        EXPECT_EQ(host.BoxContents(), row.boxes);
        EXPECT_TRUE(Logged(fmt::format("The server answered {} to {}mall/sku", row.status, server.baseUrl())));
        NetClient::Initialize();
    }
}

TEST_F(RequestQueue, ARefusalThatNothingHandlesRaisesABoxThatOffersANewLogin) {
    server.Fail(Fault::Status(404));
    const auto unheard = MakeRef<APlainNet::SKURequest>();
    unheard->skuId = "a";
    unheard->Send({});
    Ask("b");
    ASSERT_TRUE(WaitForResults(1));
    EXPECT_THAT(results, ElementsAre("b+"));
    EXPECT_THAT(host.BoxContents(), ElementsAre("NetGeneralError"));
    EXPECT_EQ(LastAction(), 1);
}

TEST_F(RequestQueue, AHeaderThatCannotBeSentFailsOnlyItsOwnRequest) {
    const std::pair<std::string, const char*> rows[] = {
        {"secret\r\nX-Message-Id: 20003", "holds a line break"},
        {"secret\nX-Message-Id: 20003", "holds a line break"},
        {"secret" + std::string(8 * 1024 - 5, 'x'), "is 8193 bytes long"},
    };
    for (const auto& [token, reason] : rows) {
        SCOPED_TRACE(reason);
        results.clear();
        client().AddTokenType(0, "authorization", token);
        Login();
        Ask("a");
        ASSERT_TRUE(WaitForResults(2));
        EXPECT_THAT(results, ElementsAre("login-", "a+"));
        EXPECT_TRUE(Logged(fmt::format("The value of the header \"authorization\" {}", reason)));
        EXPECT_TRUE(Logged(fmt::format("so the request to {}avatar/login is not sent", server.baseUrl())));
    }
    EXPECT_THAT(server.Requests("login"), IsEmpty());
    EXPECT_THAT(host.sent, IsEmpty());
    EXPECT_FALSE(Logged("secret"));
}

TEST_F(RequestQueue, ARequestThatFailsAfterATipWasConfirmedGoesAgainOnceNoTipIsUp) {
    // Another party's tip is confirmed while the request is under way, and then the request fails.
    server.Fail(Fault::Drop().AfterStall());
    Ask("a");
    ASSERT_TRUE(WaitForRequests(1));
    NetHub::ShowNetErrorTip(NetHub::NetErrorType::ServerDown);
    ConfirmTip();
    server.ReleaseStalled();
    ASSERT_TRUE(WaitForResults(1));
    EXPECT_EQ(Asked(), "aa");

    // The same, but a new tip is up when it fails: it waits for that one.
    server.Fail(Fault::Drop().AfterStall());
    Ask("b");
    ASSERT_TRUE(WaitForRequests(3));
    NetHub::ShowNetErrorTip(NetHub::NetErrorType::ServerDown);
    ConfirmTip();
    NetHub::ShowNetErrorTip(NetHub::NetErrorType::ServerDown);
    server.ReleaseStalled();
    Settle();
    EXPECT_EQ(Asked(), "aab");
    ConfirmTip();
    ASSERT_TRUE(WaitForResults(2));
    EXPECT_THAT(results, ElementsAre("a+", "b+"));
    EXPECT_EQ(Asked(), "aabb");
    EXPECT_THAT(host.BoxContents(), ElementsAre("NetGeneralError", "NetGeneralError", "NetGeneralError"));
}

TEST_F(RequestQueue, RestoreSkipsAPartyThatAnEarlierOneRemoved) {
    NetHub::RestoreCallbacks callbacks;
    NetHub::RestoreCallbacks::Listing second = 0;
    std::string order;
    std::ignore = callbacks.Add([&] {
        order += '1';
        callbacks.Remove(second);
    });
    second = callbacks.Add([&] { order += '2'; });
    std::ignore = callbacks.Add([&] { order += '3'; });
    callbacks.Invoke();
    EXPECT_EQ(order, "13");
}

} // namespace
