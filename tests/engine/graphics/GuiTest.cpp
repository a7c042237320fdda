/*
 * Lays out ImGui panels over a black camera picture and checks them by counting lit or coloured
 * pixels, by sending touches and by reading widget results. Each window is a callback tied to an
 * owner node and runs during frames, writing its answers into locals of the test that it captured
 * by reference. Layout rows count from the top, while pictures and touches count from the bottom,
 * so the tests convert with 63 - row.
 */
#include "engine/gui/Gui.h"

#include "engine/base/Error.h"
#include "engine/input/Input.h"
#include "tests/support/GraphicsTest.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <fstream>
#include <iterator>

namespace {

using engine::Handle;
using engine::Node;

/// The font that the sample package copies from the system's font package.
std::vector<std::uint8_t> SystemFont() {
    // If the file cannot be opened the iterator is at its end at once and the result is empty.
    std::ifstream file("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

class GuiTest : public test::GraphicsTest {
protected:
    GuiTest() {
        camera = Node::Create("Eye")->AddComponent<engine::Camera>();
        camera->setBackgroundColor({0, 0, 0, 1});
    }

    /// Pixels that are not the camera's black.
    static int Lit(const test::Picture& picture, int x0, int y0, int x1, int y1) {
        // The upper bounds are exclusive. The sum of the three channels must pass a small
        // threshold, so faint rounding is not taken for drawing.
        int lit = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                lit += picture.at(x, y).r + picture.at(x, y).g + picture.at(x, y).b > 0.05f;
        return lit;
    }

    Handle<engine::Camera> camera;
};

TEST_F(GuiTest, AButtonIsDrawnOverTheCamerasAndATapOnItClicks) {
    std::vector<std::uint8_t> font = SystemFont();
    ASSERT_FALSE(font.empty()) << "the font package is missing";
    engine::Gui::SetFont(std::move(font), 14, "播放");
    ASSERT_TRUE(engine::Gui::hasFont());
    const Handle<Node> owner = Node::Create("Panel");
    int clicks = 0;
    engine::Gui::AddWindow(owner, [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(64, 64));
        ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ImGui::Dummy(ImVec2(0, 24));
        if (ImGui::Button("播放", ImVec2(48, 24)))
            ++clicks;
        ImGui::End();
    });
    Frame();
    // Layout rows 36 to 60 are picture rows 4 to 28, and the button starts 8 from the left. Both
    // the area counted next and the tap at (30, 16) lie inside it.
    const test::Picture shown = test::ReadScreen();
    // Below the padding and the gap, the button spans rows 36 to 60 from the top; above it nothing is drawn.
    EXPECT_GT(Lit(shown, 16, 8, 40, 24), 200);
    EXPECT_EQ(Lit(shown, 0, 34, 64, 64), 0);
    // A bare rectangle takes two triangles, so more than that means the glyphs were drawn as well.
    EXPECT_GT(engine::Gui::lastTriangleCount(), 2);

    engine::Input::PushTouch(0, engine::TouchPhase::Began, {30, 16});
    // The press and the release get a frame each, because the button reports its click on release
    // and must first have seen the press.
    Frame();
    engine::Input::PushTouch(0, engine::TouchPhase::Ended, {30, 16});
    Frame();
    EXPECT_EQ(clicks, 1);

    // The window goes with its owner: nothing is drawn any more, and its callback no longer counts
    // clicks.
    engine::DestroyImmediate(owner);
    Frame();
    EXPECT_EQ(Lit(test::ReadScreen(), 0, 0, 64, 64), 0);
    EXPECT_EQ(clicks, 1);
}

TEST_F(GuiTest, ALabelsGlyphsAndARowsButtonsLandWhereTheLayoutPutsThem) {
    engine::Gui::SetFont(SystemFont(), 14, "");
    const Handle<Node> owner = Node::Create("Panel");
    const engine::Gui::Style red{14, {255, 0, 0, 255}, false};
    engine::Gui::AddWindow(owner, [&] {
        engine::Gui::BeginPanel("layout");
        engine::Gui::Label("Ab", {48, 16}, red);
        engine::Gui::BeginRow();
        engine::Gui::Button("", {16, 12}, red);
        engine::Gui::Space(4);
        engine::Gui::Button("", {16, 12}, red);
        engine::Gui::EndRow();
        engine::Gui::EndPanel();
    });
    Frame();
    const test::Picture shown = test::ReadScreen();
    // From the top left, inside the panel's padding of 8 and between items 8 across and 4 down: the label spans x 8
    // to 56 and rows 8 to 24; the row below starts at row 28 with a button at x 8 to 24, the space at 32 to 36, and
    // the second button at 44 to 60, each 12 rows high. Rows of the picture count from the bottom of its 64.
    const auto top = [](int row) { return 63 - row; };
    // Red is the colour of the text style, so any red pixel outside the label's box is a glyph
    // that the layout put in the wrong place.
    int redInside = 0, redOutside = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const engine::Color c = shown.at(x, y);
            const bool isRed = c.r > 0.5f && c.g < 0.2f && c.b < 0.2f;
            // Layout rows 8 to 23 are picture rows 55 down to 40. The lower end is exclusive
            // because top(24) = 39 is already the row below the label.
            const bool inLabel = x >= 8 && x < 56 && y > top(24) && y <= top(8);
            (inLabel ? redInside : redOutside) += isRed;
        }
    EXPECT_GT(redInside, 20);
    EXPECT_EQ(redOutside, 0);
    // Counts pixels of a button's face in layout rows 29 to 38. Leaving out one pixel along each
    // edge of a button of 16 by 12 gives 14 by 10, and all of those must be filled.
    const auto blue = [&](int x0, int x1) {
        int filled = 0;
        for (int y = top(38); y <= top(29); ++y)
            for (int x = x0; x < x1; ++x)
                filled += shown.at(x, y).b > 0.3f && shown.at(x, y).b > shown.at(x, y).r;
        return filled;
    };
    EXPECT_EQ(blue(9, 23), 14 * 10);
    EXPECT_EQ(blue(45, 59), 14 * 10);
    EXPECT_EQ(blue(25, 43), 0);
    // The row of buttons ends at layout row 40, so nothing may be lit in rows 43 to 63.
    EXPECT_EQ(Lit(shown, 0, 0, 64, top(42)), 0);
}

TEST_F(GuiTest, HeldButtonsSlidersAndGridsAnswerTheFinger) {
    engine::Gui::SetFont(SystemFont(), 14, "");
    const Handle<Node> owner = Node::Create("Panel");
    const engine::Gui::Style plain;
    bool held = false;
    float slid = 5;
    int chosen = 0;
    const std::vector<std::string> names{"a", "b", "c"};
    engine::Gui::AddWindow(owner, [&] {
        engine::Gui::BeginPanel("widgets");
        held = engine::Gui::RepeatButton("h", {48, 12}, plain);
        // The slider's answer is fed back as its next value, so what the finger set survives into
        // the following frame.
        slid = engine::Gui::Slider("s", slid, 0, 10, {48, 12});
        chosen = engine::Gui::SelectionGrid("g", chosen, names, 2, {16, 12}, plain);
        engine::Gui::EndPanel();
    });
    // From the top: the held button at rows 8 to 20, the slider at 24 to 36, the grid's rows at 40 and 56.
    const auto press = [](float x, float topRow) {
        // A touch at layout row 14 is sent with y = 49.
        engine::Input::PushTouch(0, engine::TouchPhase::Began, {x, 63 - topRow});
    };
    const auto lift = [](float x, float topRow) {
        engine::Input::PushTouch(0, engine::TouchPhase::Ended, {x, 63 - topRow});
    };
    Frame();
    EXPECT_FALSE(held);
    press(30, 14);
    Frame();
    EXPECT_TRUE(held);
    // A finger that rests still holds the button; the answer turns false in the frame that handles
    // the lift.
    engine::Input::PushTouch(0, engine::TouchPhase::Stationary, {30, 63 - 14});
    Frame();
    EXPECT_TRUE(held);
    lift(30, 14);
    Frame();
    EXPECT_FALSE(held);

    // The slider spans x 8 to 56. A press within a pixel or so of either end has to give exactly
    // the limit, 10 or 0.
    press(55, 30);
    Frame();
    lift(55, 30);
    Frame();
    EXPECT_EQ(slid, 10);
    press(9, 30);
    Frame();
    lift(9, 30);
    Frame();
    EXPECT_EQ(slid, 0);

    // The second cell of the first row of two.
    press(38, 46);
    // Cells are 16 wide with 8 between them, so the second spans x 32 to 48. The choice changes
    // when the finger lifts, not when it presses.
    Frame();
    EXPECT_EQ(chosen, 0);
    lift(38, 46);
    Frame();
    EXPECT_EQ(chosen, 1);
}

TEST_F(GuiTest, AShutdownDropsTheWindowsAndAStartDrawsWithTheFontGivenBefore) {
    engine::Gui::SetFont(SystemFont(), 14, "播放");
    const engine::Gui::Style plain;
    const auto panel = [&] {
        engine::Gui::BeginPanel("again");
        engine::Gui::Button("播放", {48, 24}, plain);
        engine::Gui::EndPanel();
    };
    const Handle<Node> first = Node::Create("First");
    engine::Gui::AddWindow(first, panel);
    Frame();
    const int drawn = engine::Gui::lastTriangleCount();
    EXPECT_GT(drawn, 2);
    // Drops the window although its owner node is still alive, and so the frame after it stays
    // black.
    engine::Gui::Shutdown();
    Frame();
    EXPECT_EQ(Lit(test::ReadScreen(), 0, 0, 64, 64), 0);
    engine::Gui::Start();
    // The font survives the shutdown, so SetFont need not be called again.
    EXPECT_TRUE(engine::Gui::hasFont());
    const Handle<Node> second = Node::Create("Second");
    engine::Gui::AddWindow(second, panel);
    Frame();
    // The same glyphs again, from a font texture made anew.
    EXPECT_EQ(engine::Gui::lastTriangleCount(), drawn);
    EXPECT_GT(Lit(test::ReadScreen(), 8, 32, 56, 56), 100);
}

TEST_F(GuiTest, CharactersAskedForLaterAreDrawnAtEveryHeightAskedFor) {
    engine::Gui::SetFont(SystemFont(), 14, "播");
    // Adds a second height and a second character. Each height must end up with both characters,
    // whichever call named them.
    engine::Gui::AddGlyphs(28, "放");
    const Handle<Node> owner = Node::Create("Panel");
    engine::Gui::AddWindow(owner, [] {});
    Frame();
    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    ASSERT_EQ(atlas.Fonts.Size, 2);
    for (ImFont* font : atlas.Fonts) {
        // The lookup without fallback gives null for an absent glyph, where the ordinary one would
        // hand back a substitute. The first two codes are the characters asked for, and the third
        // was not requested.
        EXPECT_TRUE(font->FindGlyphNoFallback(0x64AD)) << font->FontSize;
        EXPECT_TRUE(font->FindGlyphNoFallback(0x653E)) << font->FontSize;
        EXPECT_FALSE(font->FindGlyphNoFallback(0x6587)) << font->FontSize;
    }
    EXPECT_EQ(atlas.Fonts[0]->FontSize, 14);
    EXPECT_EQ(atlas.Fonts[1]->FontSize, 28);
}

TEST_F(GuiTest, BytesThatAreNoFontAreRefused) {
    // The refusal must leave no font set, not one that is half loaded.
    EXPECT_THROW(engine::Gui::SetFont({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 14, "x"), engine::FormatError);
    EXPECT_FALSE(engine::Gui::hasFont());
}

} // namespace
