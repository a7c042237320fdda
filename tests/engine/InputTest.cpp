/*
 * Checks how touches pushed between frames are turned into the list that the next Frame() shows.
 */
#include "engine/input/Input.h"

#include "tests/support/EngineTest.h"

using namespace engine;
using InputTest = test::EngineTest;

TEST_F(InputTest, ATapBetweenTwoFramesIsSeenToBeginAndToEnd) {
    Input::PushTouch(3, TouchPhase::Began, {10, 20});
    Input::PushTouch(3, TouchPhase::Ended, {11, 20});
    // The end waits for a second frame, so both phases are seen; the third frame has no touch.
    for (const TouchPhase phase : {TouchPhase::Began, TouchPhase::Ended}) {
        Frame();
        ASSERT_EQ(Input::touches().size(), 1u);
        EXPECT_EQ(Input::touches()[0].phase, phase);
    }
    Frame();
    EXPECT_TRUE(Input::touches().empty());
}

TEST_F(InputTest, TheMovesOfOneFrameAddUp) {
    Input::PushTouch(0, TouchPhase::Began, {10, 20});
    Input::PushTouch(1, TouchPhase::Began, {50, 50});
    Frame();
    Input::PushTouch(0, TouchPhase::Moved, {12, 20});
    // Finger 7 never began, so its move adds no touch.
    Input::PushTouch(7, TouchPhase::Moved, {1, 1});
    Input::PushTouch(0, TouchPhase::Moved, {15, 18});
    Frame();
    ASSERT_EQ(Input::touches().size(), 2u);
    EXPECT_EQ(Input::touches()[0].phase, TouchPhase::Moved);
    // From (10, 20) to (15, 18), over both moves.
    EXPECT_EQ(Input::touches()[0].deltaPosition, Vec2(5, -2));
    EXPECT_EQ(Input::touches()[1].phase, TouchPhase::Stationary);
}
