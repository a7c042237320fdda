/*
 * Sends web requests and text loads to a local test server whose faults are queued beforehand,
 * then runs frames until the callbacks have come. A request takes one queued fault, and once none
 * is left the server answers from its folder, so the order of the Fail calls decides what each
 * attempt of a loader meets. Callbacks append to vectors in the fixture, so a completion that came
 * twice would show in their length.
 */
#include "net/WebRequest.h"

#include "content/assets/SimpleWebFileLoader.h"
#include "io/DataChunk.h"
#include "tests/net/NetTest.h"

#include <set>

namespace {

namespace NetHub = AModules::NetHub;
using NetHub::NetErrorType;
using server::Fault;
using testing::ElementsAre;
using testing::IsEmpty;

// The constructor writes the file that url resolves to, so a load that meets no fault yields
// "content" until a test replaces or removes it.
class Download : public test::NetTest {
protected:
    Download() { server.folder.Write("res/file", "content"); }

    // The outcome is recorded before then runs, so it is kept even when then throws or shuts
    // requests down. The callback still comes if the caller drops the returned reference, which is
    // needed only to reach the request afterwards.
    Ref<ANet::WebRequest> Get(const std::string& address, const Action& then = {}) {
        const auto request = MakeRef<ANet::HttpGetRequest>(address);
        request->Send([this, then](NetErrorType outcome) {
            outcomes.push_back(outcome);
            if (then)
                then();
        });
        return request;
    }

    // Clearing first makes entry 0 belong to this request. No body is expected whatever the
    // outcome, so an address that succeeds has to be given an empty reply.
    NetErrorType OutcomeOf(const std::string& address) {
        outcomes.clear();
        const auto request = Get(address);
        EXPECT_TRUE(FramesUntil([&] { return !outcomes.empty(); }));
        EXPECT_FALSE(request->GetResponseAsStream());
        EXPECT_FALSE(request->GetResponseAsDataChunk());
        return outcomes.at(0);
    }

    void LoadText() {
        AModules::SimpleWebFileLoader::AsyncLoadTextFile(url, [this](const auto& text) { texts.push_back(text); });
    }

    [[nodiscard]] bool WaitForText() {
        return FramesUntil([&] { return !texts.empty(); });
    }

    std::string url = server.baseUrl() + "res/ua-r?name=file";
    std::vector<NetErrorType> outcomes;
    std::vector<std::optional<std::string>> texts;
};

TEST_F(Download, ManyFilesArriveWholeAndOnce) {
    const std::string large = std::string(1 << 20, 'x') + "end";
    server.folder.Write("res/file", large);
    // Every request stalls, so the server sees exactly those that the client has in flight at once.
    constexpr int kFiles = 10;
    constexpr std::size_t kAtOnce = 4;
    server.Fail(Fault::Stall(), kFiles);
    std::vector<Ref<ANet::WebRequest>> requests(kFiles);
    std::ranges::generate(requests, [&] { return Get(url); });
    EXPECT_THROW(requests[0]->Send({}), engine::DuplicateKeyError);
    for (std::size_t arrived = 0; arrived < requests.size();) {
        // With ten files and four at once, due goes 4, 8 and then 10, where min limits the last
        // round to the two that remain.
        const std::size_t due = std::min(requests.size(), arrived + kAtOnce);
        ASSERT_TRUE(FramesUntil([&] { return server.Requests().size() >= due; }));
        // These frames give a fifth request time to show up before the count is checked for
        // equality.
        Frames(5);
        ASSERT_EQ(server.Requests().size(), due) << "no more than " << kAtOnce << " in flight";
        arrived = due;
        server.ReleaseStalled();
        ASSERT_TRUE(FramesUntil([&] { return outcomes.size() == arrived; }));
    }

    EXPECT_THAT(outcomes, testing::Each(NetErrorType::Ok));
    EXPECT_EQ(server.Requests().size(), requests.size());
    // A free connection serves the next request rather than a new one being opened for each.
    std::set<int> connections;
    for (const server::Request& request : server.Requests())
        connections.insert(request.peerPort);
    EXPECT_LT(connections.size(), requests.size());
    EXPECT_TRUE(requests.front()->GetResponseAsStream()->AsText() == large);
    EXPECT_TRUE(requests.back()->GetResponseAsDataChunk()->ToBytes() == Bytes(large.begin(), large.end()));
}

TEST_F(Download, FailuresHaveTheirOutcomeAndNoBody) {
    // The first row is a success with an empty body, so that the no-body checks hold for it too.
    // The 503 and 404 rows do send a body, which the request must withhold.
    const std::pair<Fault, NetErrorType> cases[] = {
        {Fault::Reply({}), NetErrorType::Ok},
        {Fault::Drop(), NetErrorType::NetTransferError},
        {Fault::Reset(), NetErrorType::NetTransferError},
        {Fault::CutShort(), NetErrorType::NetTransferError},
        {Fault::Reply({.status = 503, .body = "busy"}), NetErrorType::ServerDown},
        {Fault::Status(408), NetErrorType::ServerDown},
        {Fault::Status(429), NetErrorType::ServerDown},
        {Fault::Reply({.status = 404, .body = "gone"}), NetErrorType::Rejected},
        {Fault::Status(403), NetErrorType::Rejected},
        {Fault::Status(401), NetErrorType::Unknown},
    };
    for (const auto& [fault, outcome] : cases) {
        server.Fail(fault);
        EXPECT_EQ(OutcomeOf(url), outcome);
    }
    // The temporary server is destroyed at the end of this statement, which leaves an address
    // where nothing listens.
    const std::string closedPort = test::TestServer().baseUrl();
    EXPECT_EQ(OutcomeOf(closedPort), NetErrorType::ServerDown);
    EXPECT_EQ(OutcomeOf("file://" + server.folder.Write("secret", "text")), NetErrorType::Unknown);
    EXPECT_EQ(OutcomeOf("config.json"), NetErrorType::Unknown);

    // This has to come last, since a request sent after it ends with Shutdown even when its
    // address works.
    TessilEnvironment_Shutdown(0);
    EXPECT_EQ(OutcomeOf(url), NetErrorType::Shutdown);
}

TEST_F(Download, ShutdownCompletesEachOnceEvenFromInsideACallback) {
    const auto objectsBefore = Object_GetLiveCount();
    server.Fail(Fault::Stall(), 2);
    // This callback calls Shutdown again while the outer call is still completing requests, so
    // both calls could reach the second request, which must complete once.
    Get(url, ANet::WebRequest::Shutdown);
    Get(url);
    ASSERT_TRUE(WaitForRequests(2));
    ANet::WebRequest::Shutdown();
    TessilEnvironment_Shutdown(0);
    Settle();
    EXPECT_THAT(outcomes, ElementsAre(NetErrorType::Shutdown, NetErrorType::Shutdown));
    EXPECT_EQ(Object_GetLiveCount(), objectsBefore);
}

TEST_F(Download, AThrowingCallbackRaisesTheBox) {
    Get(url, [] { throw std::runtime_error("bad"); });
    AModules::SimpleWebFileLoader::AsyncLoadTextFile(url, [](const auto&) { throw std::runtime_error("worse"); });
    ASSERT_TRUE(WaitForBoxes(2));
    EXPECT_THAT(host.BoxContents(), ElementsAre("NetGeneralError", "NetGeneralError"));
    EXPECT_TRUE(Logged("WebRequest.OnWebRequestCallback desc:bad"));
    EXPECT_TRUE(Logged("SimpleWebFileLoader.AsyncLoadTextFile failed:" + url + " error:worse"));
}

TEST_F(Download, LoaderRetriesATimeoutOnceBeforeEachTip) {
    ANet_SetTimeout(kShortTimeout);
    server.Fail(Fault::Stall(), 4);
    LoadText();
    for (const std::size_t tips : {1, 2}) {
        ASSERT_TRUE(WaitForBoxes(tips));
        // A request that timed out may reach the server after its tip, on a slow machine.
        ASSERT_TRUE(WaitForRequests(2 * tips));
        EXPECT_EQ(server.Requests().size(), 2 * tips);
        // The timeout is set before the tip is confirmed, because confirming sends the next
        // request. The fifth request meets no fault, and the longer limit keeps a slow machine
        // from timing it out.
        ANet_SetTimeout(tips == 1 ? kShortTimeout : 30);
        ConfirmTip();
    }
    ASSERT_TRUE(WaitForText());
    EXPECT_THAT(texts, ElementsAre("content"));
}

TEST_F(Download, LoaderIgnoresARestoreWhileItsTransferIsInFlight) {
    server.Fail(Fault::Status(500));
    server.Fail(Fault::Stall());
    LoadText();
    ASSERT_TRUE(WaitForBoxes(1));
    ConfirmTip();
    ASSERT_TRUE(WaitForRequests(2));

    // This tip is not the loader's own. Confirming it announces a restore, and the loader, whose
    // second request is still stalled, must not answer with a third.
    NetHub::ShowNetErrorTip(NetErrorType::ServerDown);
    ConfirmTip();
    server.ReleaseStalled();
    ASSERT_TRUE(WaitForText());
    NetHub::OnNetTryRestoreCallbacks().Invoke();
    Settle();
    EXPECT_THAT(texts, ElementsAre("content"));
    EXPECT_EQ(server.Requests().size(), 2);
}

TEST_F(Download, LoaderThatFailsAfterAnotherTipWasConfirmedGoesAgainWithoutATip) {
    server.Fail(Fault::Drop().AfterStall());
    LoadText();
    ASSERT_TRUE(WaitForRequests(1));
    NetHub::ShowNetErrorTip(NetErrorType::ServerDown);
    ConfirmTip();
    server.ReleaseStalled();
    ASSERT_TRUE(WaitForText());
    EXPECT_THAT(texts, ElementsAre("content"));
    EXPECT_EQ(server.Requests().size(), 2);
    EXPECT_THAT(host.BoxContents(), ElementsAre("NetGeneralError"));
}

TEST_F(Download, LoaderGivesUpOnShutdownAndOnHopelessErrors) {
    LoadText();
    // The load is given up inside this call, with no frame run in between. Loads started later
    // still reach the server.
    ANet::WebRequest::Shutdown();
    EXPECT_THAT(texts, ElementsAre(std::nullopt));
    EXPECT_THAT(host.sent, IsEmpty());

    // A file that the server does not have is the caller's to report.
    std::filesystem::remove(server.folder.path() / "res/file");
    LoadText();
    ASSERT_TRUE(FramesUntil([&] { return texts.size() == 2; }));
    EXPECT_THAT(host.sent, IsEmpty());
    EXPECT_TRUE(Logged("The server answered 404 to " + url));

    url = "ftp://" + server.baseUrl().substr(std::string_view("http://").size());
    LoadText();
    LoadText();
    ASSERT_TRUE(FramesUntil([&] { return texts.size() == 4; }));
    EXPECT_THAT(texts, testing::Each(std::nullopt));
    EXPECT_TRUE(Logged("NetClient Not supported curl error:Unknown"));
    EXPECT_THAT(host.BoxContents(), ElementsAre("GeneralError"));
    // The quit box holds no later tip back.
    NetHub::ShowNetErrorTip(NetErrorType::ServerDown);
    EXPECT_THAT(host.BoxContents(), ElementsAre("GeneralError", "NetGeneralError"));
}

} // namespace
