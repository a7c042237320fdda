/*
 * Feeds scripted touches to the recognizer, one per frame, and compares the events as one string.
 * Trace appends a word for each callback it overrides, so the order of events is checked along
 * with their numbers; twists have no callback here and leave no word.
 */
#include "engine/input/GestureRecognizer.h"
#include "tests/support/EngineTest.h"

namespace engine {
namespace {

struct Trace : GestureListener {
    void On_SwipeStart(const Gesture& g) override { text += fmt::format("start({}) ", g.deltaPosition.x); }
    void On_Swipe(const Gesture&) override { text += "swipe "; }
    void On_SwipeEnd(const Gesture&) override { text += "end "; }
    void On_Drag(const Gesture&) override { text += "drag "; }
    void On_PinchIn(const Gesture& g) override { text += fmt::format("in({},{}) ", g.twoFingerDistance, g.deltaPinch); }
    void On_PinchOut(const Gesture&) override { text += "out "; }
    void On_PinchEnd(const Gesture&) override { text += "pinched "; }

    std::string text;
};

using GestureTest = test::EngineTest;

TEST_F(GestureTest, SecondFingerTurnsASwipeIntoAPinch) {
    const auto trace = std::make_shared<Trace>();
    GestureRecognizer::instance().AddListener(trace);
    using enum TouchPhase;
    // The start reports 30, the distance from where the finger went down, as the last step was
    // only 15. The second finger lands 100 away at 130; its move to 110 leaves 80, hence
    // in(80,20), and the move to 150 widens the gap again.
    const Touch script[] = {
        {0, Began, {0, 0}},   {0, Moved, {15, 0}},  {0, Moved, {30, 0}},  {0, Moved, {30, 0}},  {1, Began, {130, 0}},
        {1, Moved, {110, 0}}, {1, Moved, {110, 9}}, {1, Moved, {150, 9}}, {1, Ended, {150, 9}}, {0, Ended, {35, 0}},
    };
    for (const Touch& touch : script) {
        Input::PushTouch(touch.fingerId, touch.phase, touch.position);
        Frame();
    }
    // The move across the fingers' line is a twist.
    EXPECT_EQ(trace->text, "start(30) swipe drag swipe end in(80,20) out pinched ");
}

TEST_F(GestureTest, SwitchesLeaveOutPinchesOrLetTwistsPinch) {
    using enum TouchPhase;
    // The second finger closes in along the fingers' line, then moves across it.
    const Touch script[] = {{0, Began, {0, 0}},   {1, Began, {130, 0}}, {1, Moved, {110, 0}},
                            {1, Moved, {110, 9}}, {1, Ended, {110, 9}}, {0, Ended, {0, 0}}};
    // Closing from 130 to 110 gives in(110,20). The step of 9 across makes the distance about
    // 110.4: with twists on it counts as a twist, with twists off as a slight pinch out. With
    // pinches off nothing is recorded.
    const struct {
        bool enablePinch;
        bool enableTwist;
        const char* events;
    } cases[] = {{true, true, "in(110,20) pinched "}, {true, false, "in(110,20) out pinched "}, {false, true, ""}};
    GestureRecognizer& recognizer = GestureRecognizer::instance();
    for (const auto& [enablePinch, enableTwist, events] : cases) {
        const auto trace = std::make_shared<Trace>();
        recognizer.AddListener(trace);
        recognizer.enablePinch = enablePinch;
        recognizer.enableTwist = enableTwist;
        for (const Touch& touch : script) {
            Input::PushTouch(touch.fingerId, touch.phase, touch.position);
            Frame();
        }
        EXPECT_EQ(trace->text, events) << enablePinch << enableTwist;
        recognizer.RemoveListener(trace.get());
    }
    recognizer.enablePinch = recognizer.enableTwist = true;
}

} // namespace
} // namespace engine
