#include "app/GameInit.h"

#include "app/AppMain.h"
#include "content/assets/AssetManager.h"
#include "core/JsonValueUtil.h"
#include "engine/audio/AudioSource.h"
#include "host/SdkClient.h"
#include "tests/support/GraphicsTest.h"

using testing::ElementsAre;

namespace {

struct ProbeRuns {
    std::vector<int> ids;
};

/// Notes its id, or fails when its body asks it to.
struct Probe : SdkInvokes::SdkInvokeBase {
    Probe() : SdkInvokeBase("Test", "Probe", false) {}
    void HandleInvoke(const Json& body) override {
        if (JsonValueUtil::GetBool(body, "fail"))
            throw std::runtime_error("probe failed");
        Global<ProbeRuns>().ids.push_back(instanceId);
    }
};

/// With no URL to fetch, start-up goes no further than attaching.
class GameInitTest : public test::GraphicsTest {
protected:
    GameInitTest() {
        package.Write("resources/Config/config.json", "{}");
        gameInit->appName = "tests";
    }

    Handle<GameInit> gameInit = Node::Create()->AddComponent<GameInit>();
};

} // namespace

TEST_F(GameInitTest, ADeferredShutdownRunsInTheNextFrameAndAResumeBuildsNoSecondSetOfSources) {
    Frame();
    gameInit->Shutdown(false, false);
    EXPECT_TRUE(GameInit::isInitialized() && AppMain::instance());
    Frame();
    EXPECT_FALSE(GameInit::isInitialized() || AppMain::instance());
    runningEngine->SetPaused(false);
    EXPECT_THAT(host.notifications, ElementsAre("onAttachContext", "onDetachContext", "onAttachContext"));

    std::map<std::pair<std::string, float>, int> sources;
    for (const Handle<Node>& root : Node::roots()) {
        for (const auto& source : root->GetComponentsInChildren<engine::AudioSource>())
            ++sources[{source->node()->name(), source->volume()}];
    }
    EXPECT_EQ(sources, (decltype(sources){{{"BGM", 0.6f}, 10}, {{"SE", 1.0f}, 10}, {{"Voice", 0.9f}, 10}}));
}

TEST_F(GameInitTest, ADepressedApplicationNeverAttaches) {
    gameInit->depressAvatarApp = true;
    Frames(2);
    EXPECT_TRUE(GameInit::isInitialized() && host.notifications.empty());
}

TEST_F(GameInitTest, TheHeavyWorkBudgetIsRenewedEveryFrame) {
    Frame();
    AppMain::AddMainThreadHeavyWork(9);
    EXPECT_TRUE(AppMain::CanDoMoreMainThreadHeavyWork());
    AppMain::AddMainThreadHeavyWork(1);
    EXPECT_FALSE(AppMain::CanDoMoreMainThreadHeavyWork());
    Frame();
    EXPECT_TRUE(AppMain::CanDoMoreMainThreadHeavyWork());
}

TEST_F(GameInitTest, DelayedWorkThatThrowsRaisesTheBoxWhenItIsDue) {
    gameInit->depressAvatarApp = true;
    AppMain::AddDelayedWork([] { throw std::runtime_error("late"); }, 1);
    Frame(0.75f);
    EXPECT_TRUE(host.BoxContents().empty());
    Frames(3, 0.75f);
    EXPECT_THAT(host.BoxContents(), ElementsAre("GeneralError"));
}

TEST_F(GameInitTest, WithoutANameOnlyTheNativeSideRunsAndAPauseStillCollects) {
    gameInit->appName.clear();
    package.Write("streaming/corvanta/kolmar/a.bytes", "a");
    Frames(2);
    EXPECT_TRUE(GameInit::isInitialized());
    EXPECT_FALSE(AppMain::instance());
    EXPECT_TRUE(host.notifications.empty());

    const AssetReferencePtr unused = AssetManager::AsyncLoadAssetBundle("a", AssetResourceType::RawBytes, {});
    EXPECT_TRUE(unused->isBundleReady());
    runningEngine->SetPaused(true);
    EXPECT_TRUE(unused->isUnloaded());
}

TEST_F(GameInitTest, AFailedHostEventRaisesTheBoxAndLosesNothingElseOfItsBatch) {
    Frame();
    SdkApp::SdkClient::RegisterSDKInvoke<Probe>();
    std::vector<int>& ran = Global<ProbeRuns>().ids;
    const std::function<void()> failures[] = {
        [this] { host.QueueText(R"({"type":"Test","method":"Probe","instanceId":1})"); },
        [this] {
            host.Queue("Test", "Probe", 1, {{"fail", true}});
        },
    };
    for (const auto& queueFailure : failures) {
        ran.clear();
        const std::size_t boxes = host.BoxContents().size();
        queueFailure();
        host.Queue("Test", "Probe", 2);
        host.Queue("Test", "Probe", 3);
        // The start-up component's own poll, without the fixture's.
        runningEngine->Frame(kFrameTime);
        EXPECT_EQ(host.BoxContents().size(), boxes + 1);
        EXPECT_EQ(host.BoxContents().back(), "GeneralError");
        // The box polls the host, and that poll takes up the rest of the batch.
        EXPECT_THAT(ran, ElementsAre(2, 3));
        runningEngine->Frame(kFrameTime);
        EXPECT_THAT(ran, ElementsAre(2, 3));
    }
}
