/*
 * Runs the start-up component frame by frame and reads the outcome from the notifications and
 * boxes that reach the host. The application name and the switch that holds the avatar application
 * back are set before the first frame, in which start-up happens.
 */
#include "core/GameInit.h"

#include "content/assets/AssetManager.h"
#include "core/AppMain.h"
#include "engine/audio/AudioSource.h"
#include "tests/support/GraphicsTest.h"

using testing::ElementsAre;

namespace {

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
    // The call has only noted the shutdown, so everything is still up until the next frame.
    EXPECT_TRUE(GameInit::isInitialized() && AppMain::instance());
    Frame();
    EXPECT_FALSE(GameInit::isInitialized() || AppMain::instance());
    // Resuming starts the application again, which accounts for the second attach below.
    runningEngine->SetPaused(false);
    EXPECT_THAT(host.notifications, ElementsAre("onAttachContext", "onDetachContext", "onAttachContext"));

    std::map<std::pair<std::string, float>, int> sources;
    for (const Handle<Node>& root : Node::roots()) {
        for (const auto& source : root->GetComponentsInChildren<engine::AudioSource>())
            ++sources[{source->node()->name(), source->volume()}];
    }
    // The application has attached twice by now; a second set of sources would make these counts
    // 20.
    EXPECT_EQ(sources, (decltype(sources){{{"BGM", 0.6f}, 10}, {{"SE", 1.0f}, 10}, {{"Voice", 0.9f}, 10}}));
}

TEST_F(GameInitTest, ADepressedApplicationNeverAttaches) {
    gameInit->depressAvatarApp = true;
    Frames(2);
    EXPECT_TRUE(GameInit::isInitialized() && host.notifications.empty());
}

TEST_F(GameInitTest, TheHeavyWorkBudgetIsRenewedEveryFrame) {
    Frame();
    // A cost of 9 leaves room and 10 in all does not; the next frame starts from nothing again.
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
    // One step of 0.75 falls short of the delay of 1; the three that follow pass it.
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
    // The test's own pointer does not count as a use, so the pause unloads the bundle.
    EXPECT_TRUE(unused->isUnloaded());
}
