/*
 * Drives the module through text commands and checks both the lines it says back and the pixels it
 * draws. Commands sent before `Create` wait for the module, which lets two tests observe what
 * happens to early ones; the others call `Start` first. Effects on the picture are read from one
 * backdrop pixel.
 */
#include "tests/e2e/ModuleTest.h"

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

class Commands : public test::ModuleTest {
protected:
    /// The red of the backdrop's lightest spot, which is 0.8.
    int Brightness() {
        const corvanta::Picture picture = module->ReadFrame();
        // Four bytes per pixel, red first; the row is rounded down before it is multiplied by the
        // width, so the index stays at a pixel's start.
        return picture.pixels.at(4 * (picture.height * 2 / 5 * picture.width + picture.width / 2));
    }
};

} // namespace

TEST_F(Commands, TheConfigurationIsReadBackInTheOrderAsked) {
    server.folder.Write("config.json", R"({"limits": {"hats": [1, 2]}})");
    Send("System+GetConfigValueInAppInfo", 1);
    Create();
    EXPECT_THAT(Until("Box").back(), HasSubstr("GeneralError"));

    Start();
    EXPECT_THAT(Ask("System+GetConfigValueInAppInfo", 7, {{"version", 0}, {"absent", 0}, {"limits", 0}}),
                ElementsAre(R"(System+GetConfigValueInAppInfo#7 {"version":"1.0.0","limits":{"hats":[1,2]}})"));
}

TEST_F(Commands, StatesAreEnteredAndLeftByName) {
    Start();
    EXPECT_THAT(Ask("SceneLoadingState+Enter", 1), ElementsAre("SceneLoadingState+OnSceneLoaded#-2 {}"));
    EXPECT_THAT(Ask("StateManager+EnterState", 2, {{"stateName", "LoadAvatarState"}}),
                ElementsAre(R"(LoadAvatarState+OnAvatarLoaded#-3 {"resultCode":0})", "StateManager+EnterState#2 {}"));
    // An unknown name gets the same empty reply as a known one, not an error.
    for (const char* name : {"HomeState", "NoSuchState"}) {
        EXPECT_THAT(Ask("StateManager+EnterState", 3, {{"stateName", name}}),
                    ElementsAre("StateManager+EnterState#3 {}"));
        EXPECT_THAT(Ask("StateManager+ExitState", 4, {{"stateName", name}}),
                    ElementsAre("StateManager+ExitState#4 {}"));
    }
}

TEST_F(Commands, ASceneLoadingStateThatWasLeftReportsNothing) {
    Send("SceneLoadingState+Enter", 1);
    Send("SceneLoadingState+Enter", 2);
    // One exit is enough for both enters: no OnSceneLoaded comes before on3DInitialized.
    Send("SceneLoadingState+Exit", 3);
    Create();
    EXPECT_THAT(Until("on3DInitialized"), ElementsAre("onAttachContext", "on3DInitialized"));
}

TEST_F(Commands, GammaIsClampedAndReachesThePicture) {
    Start();
    EXPECT_THAT(Ask("System+SetGamma", 1, {{"minLevel", 0.8}, {"maxLevel", 7}, {"gamma", 0.5}}), IsEmpty());
    // Fits levels clamped to 0.5 and 1: (0.8 - 0.5) / (1 - 0.5) = 0.6, then raised to 1 / gamma =
    // 2.
    EXPECT_NEAR(Brightness(), 0.6 * 0.6 * 255, 3);
    Ask("System+SetGamma", 2);
    EXPECT_EQ(Brightness(), 255);
}

TEST_F(Commands, StoppedRenderingKeepsThePictureAndAFreezeIsNotBlank) {
    Start();
    Ask("System+DepressRender", 1, {{"renderType", 2}});
    EXPECT_NEAR(Brightness(), 0.8 * 255, 2);
    Ask("System+DepressRender", 2, {{"renderType", 1}});
    // Takes effect only once renderType 0 resumes the drawing; until then the old 204 is read.
    Ask("System+SetGamma", 3);
    EXPECT_NEAR(Brightness(), 0.8 * 255, 2);
    Ask("System+DepressRender", 4, {{"renderType", 0}});
    EXPECT_EQ(Brightness(), 255);
}

TEST_F(Commands, ApplicationEventsAreEchoedAndAResizeIsFollowed) {
    Start();
    module->Focus(false);
    module->Pause(true);
    module->Pause(false);
    module->Resize(50, 20);
    // A zero width is ignored, so the picture stays 50 wide.
    module->Resize(0, 20);
    EXPECT_THAT(Frames(1), ElementsAre("blur", "pause", "resume"));
    EXPECT_EQ(module->ReadFrame().width, 50);
    EXPECT_NEAR(Brightness(), 0.8 * 255, 2);
}
