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
    const test::Picture shown = test::ReadScreen();
    // Below the padding and the gap, the button spans rows 36 to 60 from the top; above it nothing is drawn.
    EXPECT_GT(Lit(shown, 16, 8, 40, 24), 200);
    EXPECT_EQ(Lit(shown, 0, 34, 64, 64), 0);
    EXPECT_GT(engine::Gui::lastTriangleCount(), 2);

    engine::Input::PushTouch(0, engine::TouchPhase::Began, {30, 16});
    Frame();
    engine::Input::PushTouch(0, engine::TouchPhase::Ended, {30, 16});
    Frame();
    EXPECT_EQ(clicks, 1);

    engine::DestroyImmediate(owner);
    Frame();
    EXPECT_EQ(Lit(test::ReadScreen(), 0, 0, 64, 64), 0);
    EXPECT_EQ(clicks, 1);
}

TEST_F(GuiTest, BytesThatAreNoFontAreRefused) {
    EXPECT_THROW(engine::Gui::SetFont({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 14, "x"), engine::FormatError);
    EXPECT_FALSE(engine::Gui::hasFont());
}

} // namespace
