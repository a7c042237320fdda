/*
 * Compares the screen rectangle that RenderSupport works out for a set of boxes with values
 * reckoned by hand in a small orthographic view. It also separates two outcomes that are easily
 * confused: boxes out of view, or no boxes, give an empty rectangle, while a box around the
 * perspective camera gives no rectangle.
 */
#include "render/RenderSupport.h"

#include "engine/graphics/Screen.h"
#include "tests/render/RenderTest.h"

namespace {

using engine::Bounds, engine::Rect;

/// An orthographic view two metres high of a screen 200 by 100 pixels: 50 pixels a metre, the origin at (100, 50).
class ScreenRectangleTest : public test::RenderTest {
protected:
    ScreenRectangleTest() {
        engine::Screen::Resize(200, 100);
        camera->setOrthographic(true);
        camera->setOrthographicSize(1);
    }
};

TEST_F(ScreenRectangleTest, CoversTheBoxesGrownByTheMarginWithinTheView) {
    struct Case {
        std::vector<Bounds> boxes;
        Rect expected;
    };
    // The first box reaches 0.5 m, or 25 pixels, either side of x = 100, so it spans 75 to 125;
    // the margin of 2 moves the start to 73 and widens 50 to 54. The third spans 170 to 220 and is
    // cut at the screen's edge, so only its left side gains the margin: 30 + 2.
    const std::vector<Case> cases = {
        {{{Vec3(0), {0.5f, 0.25f, 0.1f}}}, {75 - 2, 37.5f - 2, 50 + 4, 25 + 4}},
        {{{{-1, 0, 0}, Vec3(0.1f)}, {{1, 0.5f, 1}, Vec3(0.1f)}}, {45 - 2, 45 - 2, 110 + 4, 35 + 4}},
        {{{{1.9f, -0.9f, 0}, Vec3(0.5f)}}, {170 - 2, 0, 30 + 2, 30 + 2}},
        {{{{5, 0, 0}, Vec3(0.5f)}}, {0, 0, 0, 0}},
        {{}, {0, 0, 0, 0}},
    };
    for (const Case& each : cases) {
        const std::optional<Rect> covered = RenderSupport::ScreenRectangle(*camera, each.boxes, 2);
        ASSERT_TRUE(covered);
        EXPECT_EQ(covered->width == 0, each.expected.width == 0) << each.expected.x;
        // For an empty rectangle only the zero width is fixed; its position and height are left
        // open.
        if (each.expected.width == 0)
            continue;
        EXPECT_NEAR(covered->x, each.expected.x, 1e-3f);
        EXPECT_NEAR(covered->y, each.expected.y, 1e-3f);
        EXPECT_NEAR(covered->width, each.expected.width, 1e-3f);
        EXPECT_NEAR(covered->height, each.expected.height, 1e-3f);
    }
}

TEST_F(ScreenRectangleTest, IsTheWholeViewForABoxThatReachesBehindTheCamera) {
    camera->setOrthographic(false);
    const std::vector<Bounds> around{{{0, 0, -3}, Vec3(0.5f)}};
    EXPECT_FALSE(RenderSupport::ScreenRectangle(*camera, around, 2));
}

} // namespace
