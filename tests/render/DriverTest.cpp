/*
 * Checks in which order the render driver calls its registered steps, and what happens when a step
 * is disabled, destroyed, throws or removes itself. The steps append their name and a letter to
 * one journal owned by the fixture, small letters for one-off calls and capitals for multiple
 * ones. CallsOfAFrame runs a frame and empties the journal, so its result covers the calls since
 * the last reading.
 */
#include "tests/render/RenderTest.h"

namespace {

using testing::ElementsAre;
using namespace test;

/// Writes each call into a shared journal.
struct Step : DrivenRender {
    bool DRRenderEnabled() const override { return draws; }
    void DROneOffUpdate(const DRRenderParams&) override { *journal += name() + "u "; }
    void DROneOffRender(const DRRenderParams&) override { *journal += name() + "r "; }
    void DRMultipleUpdate(const DRRenderParams&) override { *journal += name() + "U "; }
    void DRMultipleRender(const DRRenderParams&) override {
        *journal += name() + "R ";
        // The entry is written before the work runs, so a step that throws here still shows its R.
        if (work)
            work();
    }

    std::string* journal = nullptr;
    bool draws = true;
    Action work;
};

class DriverTest : public RenderTest {
protected:
    Handle<Step> AddStep(const std::string& name, int priority) {
        const Handle<Step> step = Node::Create()->AddComponent<Step>();
        step->setName(name);
        step->journal = &journal;
        // When the priority is taken the driver refuses the step, which is returned all the same
        // but gets no calls.
        driver->registerDrivenRender(priority, step);
        return step;
    }
    std::string CallsOfAFrame() {
        Frame();
        return std::exchange(journal, {});
    }

    std::string journal;
};

TEST_F(DriverTest, StepsRunByPriorityAndOnlyAsFarAsTheyAreEnabled) {
    AddStep("c", 3);
    AddStep("a", -1)->draws = false;
    AddStep("b", 2)->setEnabled(false);
    engine::DestroyImmediate(AddStep("d", 4));
    // DRRenderEnabled holds back just the render calls, so a still gets its updates, while the
    // disabled b and the destroyed d get nothing.
    EXPECT_EQ(CallsOfAFrame(), "au aU cu cr cU cR ");
}

TEST_F(DriverTest, APriorityBelongsToItsFirstLiveStep) {
    const Handle<Step> first = AddStep("a", 7);
    AddStep("b", 7);
    EXPECT_TRUE(Logged("DrivenRender with priority(7) was existed, register failed!"));
    EXPECT_EQ(CallsOfAFrame(), "au ar aU aR ");

    engine::DestroyImmediate(first);
    AddStep("c", 7);
    // The refused b does not move up when the priority falls free; a new registration takes it.
    EXPECT_EQ(CallsOfAFrame(), "cu cr cU cR ");
}

TEST_F(DriverTest, AStepThatThrowsRaisesItsBoxAndTheFrameIsStillPresented) {
    Show(MakeQuad(), Glowing({0.8f, 0, 0, 1}));
    const Handle<Step> failing = AddStep("a", 1);
    failing->work = [] { throw std::runtime_error("broken"); };
    AddStep("b", 2);

    EXPECT_TRUE(Near(Draw().center(), {0.8f, 0, 0, 1}));
    // The exception ends the round of steps, so b is missing, yet the red quad has reached the
    // screen.
    EXPECT_EQ(std::exchange(journal, {}), "au ar aU aR ");
    EXPECT_THAT(host.BoxContents(), ElementsAre("MemoryError"));
    EXPECT_TRUE(Logged("PlatformRenderDriver.OnPostRender desc:broken"));

    failing->work = {};
    EXPECT_EQ(CallsOfAFrame(), "au ar aU aR bu br bU bR ");
}

TEST_F(DriverTest, AStepThatRemovesItselfFailsThatFrame) {
    AddStep("a", 1)->work = [this] { driver->unregisterDrivenRender(1); };
    AddStep("b", 2);
    // A step that unregisters itself while it renders makes the frame fail, so b has to wait for
    // the next one.
    EXPECT_EQ(CallsOfAFrame(), "au ar aU aR ");
    EXPECT_EQ(CallsOfAFrame(), "bu br bU bR ");
    EXPECT_THAT(host.BoxContents(), ElementsAre("MemoryError"));
}

TEST_F(DriverTest, PauseStopsEverythingAndStereoOnlyTheSteps) {
    AddStep("a", 1);
    CallsOfAFrame();
    const auto gpuWork = [this] {
        // The journal stays empty in both modes. The count tells them apart: 0 when paused, and 1
        // in stereo, where a single copy or draw remains.
        const engine::GraphicsCounters counted = Count([this] { EXPECT_EQ(CallsOfAFrame(), ""); });
        return counted.copies + counted.draws;
    };
    driver->setPauseRender(true);
    EXPECT_EQ(gpuWork(), 0U);
    driver->setPauseRender(false);
    driver->SetSteroMode();
    EXPECT_EQ(gpuWork(), 1U);
}

TEST_F(DriverTest, ADestroyedDriverGivesItsCameraBackAndIsReplaced) {
    EXPECT_EQ(camera->cullingMask(), 0);
    engine::DestroyImmediate(driver);
    EXPECT_NE(camera->cullingMask(), 0);
    EXPECT_FALSE(PlatformRenderDriver::instance());

    engine::DestroyImmediate(camera->node());
    // Unlike instance, getInstance makes a driver when there is none. The old camera is gone too,
    // so a main camera has to exist again afterwards.
    driver = PlatformRenderDriver::getInstance();
    EXPECT_EQ(driver->peekMainCamera(), engine::Camera::main());
    EXPECT_EQ(engine::Camera::main()->depth(), -1000);
}

} // namespace
