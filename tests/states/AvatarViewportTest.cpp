#include "states/AvatarViewport.h"

#include "engine/graphics/RenderTexture.h"
#include "render/PlatformRenderDriver.h"
#include "states/camera/CameraAnimationAdjuster.h"
#include "tests/engine/graphics/Shaders.h"

namespace {

using SdkApp::AvatarViewport;

using test::kBlue, test::kGreen, test::kNothing;

/// A head-sized ball in front of a green wall, and a blue cube on layer 1 between it and the jaw's clip; the main
/// camera draws nothing.
class AvatarViewportTest : public test::GraphicsTest {
protected:
    AvatarViewportTest() {
        engine::Screen::Resize(200, 400);
        package.Write("resources/clips.json", R"({"clipAdjustInfos": [{"clipName": "Default2JawViewport",
            "endPosition": {"x": 0, "y": 1.5, "z": 1}, "endLookAtPosition": {"x": 0, "y": 1.5, "z": 0},
            "endFOV": 30}]})");
        PlatformRenderDriver::getInstance()->node()->AddComponent<CameraAnimationAdjuster>()->LoadClips("clips");

        test::Show(test::MakeSphere(), test::MeshMaterial("", "vec4(normalize(v_Normal) * 0.5 + 0.5, 1.0)"),
                   {0, 1.5f, 0}, Vec3(0.3f));
        test::Show(test::MakeQuad(), test::Flat(kGreen, "@cull off"), {0, 1.5f, -1}, Vec3(4));
        test::Show(test::MakeCube(), test::Flat(kBlue), {0, 1.5f, 0.5f}, Vec3(0.05f))->node()->setLayer(1);
    }

    static Handle<AvatarViewport> ShowJaw() {
        const Handle<AvatarViewport> viewport =
            AvatarViewport::ShowShared(nullptr, 0, 0.02f, 0.5f, 0.5f, AvatarViewport::BaseAxis::Width);
        viewport->SetCameraClip("Default2JawViewport");
        return viewport;
    }
};

TEST_F(AvatarViewportTest, DrawsLayerZeroFromTheClipInASquareAtTheTopLeft) {
    ShowJaw();
    Frame();
    const test::Picture screen = test::ReadScreen();
    screen.Save("avatar-viewport");

    // Half of 200 px wide, square, 2 % of 400 px below the top: rows 292 to 391 from the bottom.
    for (const auto& [x, y] : {std::pair(0, 292), {99, 292}, {0, 391}, {99, 391}})
        EXPECT_TRUE(test::Near(screen.at(x, y), kGreen)) << x << ", " << y;
    for (const auto& [x, y] : {std::pair(100, 340), {50, 291}, {50, 392}, {150, 100}})
        EXPECT_TRUE(test::Near(screen.at(x, y), kNothing)) << x << ", " << y;
    // The ball faces the camera; the cube on layer 1 in front of it is not drawn.
    EXPECT_TRUE(test::Near(screen.at(50, 342), {0.5f, 0.5f, 1, 1}, 0.05f));
}

TEST_F(AvatarViewportTest, TextureIsAsWideAsHalfTheScreenAndKeepsItsSize) {
    engine::Screen::Resize(1080, 2340);
    const Handle<AvatarViewport> first = ShowJaw();
    const Handle<engine::RenderTexture> texture = first->texture();
    EXPECT_EQ(texture->width(), 540);
    EXPECT_EQ(texture->height(), 540);
    EXPECT_EQ(texture->depthBits(), 24);
    Frame();

    // The second replaces the first, which draws no more and is gone at the end of the frame, with its texture.
    const Handle<AvatarViewport> second = ShowJaw();
    EXPECT_FALSE(first->enabled());
    Frame();
    EXPECT_FALSE(first);
    EXPECT_FALSE(texture);
    EXPECT_EQ(AvatarViewport::shared(), second);
    engine::Destroy(second->node());
    Frame();
    EXPECT_FALSE(AvatarViewport::shared());
}

} // namespace
