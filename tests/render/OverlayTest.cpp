/*
 * Runs the full-screen fade, the screen shield and the action tip through counted frames and
 * checks when they cover, finish and disappear. A fade is set up by hand, registered as the shared
 * instance and started as a task, and each later frame advances it until it runs the callback. The
 * overlays act through their registered instance, so creating the component alone is not enough.
 */
#include "core/EngineHelper.h"
#include "render/LastFrameSceneRT.h"
#include "render/RenderLayers.h"
#include "tests/render/RenderTest.h"
#include "ui/ActionTipWindow.h"
#include "ui/FadeInOutWindow.h"

namespace {

using namespace test;
using State = FadeInOutWindow::StateEnum;

/// A registered fade of one second over a grey picture, of which one frame is stored.
class FadeTest : public RenderTest {
protected:
    FadeTest() {
        Show(MakeQuad(), Glowing({0.8f, 0.8f, 0.8f, 1}));
        // One frame has to be drawn while the store is on, since the blur fade works from a stored
        // frame.
        LastFrameSceneRT::instance().setEnabled(true);
        Frame();
        LastFrameSceneRT::instance().setEnabled(false);
    }

    // Stands in for the normal opening of the window: it registers the fade and fills every field
    // that the routines read. The caller still has to start the routine that fits the shader.
    void SetUpFade(State state, const char* shader) {
        fade = FadeInOutWindow::instance() = Node::Create()->AddComponent<FadeInOutWindow>();
        fade->_CurrState = state;
        fade->_Duration = 1;
        fade->_Material = MakeMaterial(shader);
        fade->_Canvas = Show(EngineHelper::GetPlatformScreenMesh(), fade->_Material)->node();
        fade->_CallBack = [this] { ++callbacks; };
    }

    Handle<FadeInOutWindow> fade;
    int callbacks = 0;
};

TEST_F(FadeTest, AFadeInUncoversTheSceneThenRemovesItsWindow) {
    SetUpFade(State::FadeIn, "ZIZ/Overlay/Fade");
    fade->StartTask(fade->RoutineUpdate());
    EXPECT_TRUE(fade->isLocked());
    EXPECT_EQ(Draw().center().r, 0);
    Frames(29);
    // About half of the one second has passed, so half of the cover is gone and the grey of 0.8
    // shows at 0.4.
    EXPECT_NEAR(Draw().center().r, 0.4f, 0.02f);
    EXPECT_TRUE(FadeInOutWindow::IsDoingAnimation());

    Frames(33);
    EXPECT_EQ(callbacks, 1);
    // The end comes in two steps: the window is first unlocked, hidden and unregistered, and its
    // component is destroyed some frames later.
    EXPECT_FALSE(fade->isLocked() || fade->node()->activeSelf() || FadeInOutWindow::instance());
    Frames(8);
    EXPECT_FALSE(fade);
}

TEST_F(FadeTest, ABlurFadeEndsOnTheBlurredFrame) {
    SetUpFade(State::FadeOut, "ZIZ/Overlay/Fade");
    fade->_FadeType = FadeInOutWindow::FadeTypeEnum::Blur;
    // A duration of zero must still reach the end state and run the callback once.
    fade->_Duration = 0;
    fade->StartTask(fade->RoutineUpdate());
    Frames(3);
    // A sharp edge would read 0 or 0.8 here; a value in between shows that the two sides were
    // mixed.
    EXPECT_NEAR(Draw().at(47, 32).r, 0.35f, 0.15f) << "at the square's edge";
    EXPECT_EQ(callbacks, 1);
}

TEST_F(FadeTest, AWaveFadeOutEasesInAndWaitsLonger) {
    SetUpFade(State::FadeOut, "ZIZ/Overlay/FadeWave");
    fade->StartTask(fade->RoutineUpdateWave());
    Frames(31);
    // Halfway through, the eased value is 0.5 * 0.5 = 0.25, where a linear one would be 0.5.
    EXPECT_NEAR(fade->_Material->GetFloat("_Distortion"), 0.25f, 0.02f);
    EXPECT_EQ(fade->_Canvas->layer(), RenderLayers::kMainInterface);
    Frames(45);
    // After 76 frames the second is over but the callback still waits; it must have run by frame
    // 91.
    EXPECT_EQ(callbacks, 0);
    Frames(15);
    EXPECT_EQ(callbacks, 1);
}

using OverlayTest = EngineTest;

TEST_F(OverlayTest, OnlyRegisteredOverlaysAct) {
    const auto shield = Node::Create()->AddComponent<ScreenShieldController>();
    shield->canvas = Node::Create();
    const auto tip = Node::Create()->AddComponent<ActionTipWindow>();
    Frames(4, 1);
    EXPECT_FALSE(ScreenShieldController::isShelterShown());
    EXPECT_TRUE(tip);

    ScreenShieldController::instance() = shield;
    ActionTipWindow::instance() = tip;
    // A further tip that is not registered must not end or replace the registered one, which is
    // still there after 110 frames and gone after 130.
    Node::Create()->AddComponent<ActionTipWindow>();
    EXPECT_TRUE(ScreenShieldController::isShelterShown());
    Frames(110);
    EXPECT_TRUE(tip);
    Frames(20);
    EXPECT_FALSE(tip);
}

} // namespace
