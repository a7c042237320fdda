/*
 * Checks how see-through panes blend through OITManager, mostly by comparing pixels with colours
 * worked out by hand. The fixture sets a small screen, and its helper makes a glowing quad with an
 * OITProxy. The tests cover crossing panes, solid surfaces, a full pool, lists left over from
 * earlier frames, a paused scene, set-up and shutdown. Where a test holds nodes as Owned, they go
 * away with their owner, which clears the scene for the next step.
 */
#include "render/CustomLightScreenShadowGenerator.h"
#include "render/CustomLightShadowMapGenerator.h"
#include "render/LastFrameSceneRT.h"
#include "render/OITManager.h"
#include "render/ScreenPostprocess.h"
#include "tests/render/RenderTest.h"

namespace {

using namespace test;

constexpr Color kRed{0.8f, 0, 0, 0.5f};
constexpr Color kGreen{0, 0.8f, 0, 0.5f};

class TransparencyTest : public RenderTest {
protected:
    TransparencyTest() {
        // Neither side divides evenly into the clear kernel's groups and bands.
        engine::Screen::Resize(70, 66);
    }

    // A smaller z is nearer to the camera. The proxy is what brings the pane to OITManager.
    static Handle<Node> Pane(const Color& color, float z, float yaw = 0, float size = 1.5f) {
        const Handle<Node> pane =
            Show(MakeQuad(), Glowing(color, "Corvanta/DefaultTransparent"), {0, 0, z}, Vec3(size))->node();
        pane->setLocalEulerAngles({0, yaw, 0});
        pane->AddComponent<OITProxy>();
        return pane;
    }
};

TEST_F(TransparencyTest, CrossingPanesBlendRightOnBothSidesInEitherOrder) {
    Show(MakeQuad(), Glowing({0, 0, 0.8f, 1}), {0, 0, 2}, Vec3(5));
    // The Owned nodes die at the end of each pass, so the second order starts with the blue wall
    // alone.
    for (const bool redFirst : {true, false}) {
        const Owned<Node> first = redFirst ? Pane(kRed, 0, 40) : Pane(kGreen, 0, -40);
        const Owned<Node> second = redFirst ? Pane(kGreen, 0, -40) : Pane(kRed, 0, 40);
        const Picture picture = Draw();
        // Red is in front here: 0.8 * 0.5 = 0.4 of red, then 0.8 * 0.5 * 0.5 = 0.2 of green, and a
        // quarter of the wall's 0.8 blue. On the other side red and green swap.
        EXPECT_TRUE(Near(Seen(picture, {0.3f, 0, 0}), {0.4f, 0.2f, 0.2f, 1}));
        EXPECT_TRUE(Near(Seen(picture, {-0.3f, 0, 0}), {0.2f, 0.4f, 0.2f, 1}));
    }
}

TEST_F(TransparencyTest, SolidSurfacesOfEitherKindHideWhatIsBehindThem) {
    Pane(kRed, -1, 0, 0.9f);
    Pane(kGreen, 1);
    const Owned<Node> solid = Pane({0, 0, 0.8f, 1}, 0, 0, 0.5f);
    // The middle pane has alpha 1, so green is hidden, and the red in front halves the blue: 0.8 *
    // 0.5 = 0.4.
    EXPECT_TRUE(Near(Draw().center(), {0.4f, 0, 0.4f, 1}));

    OITManager::RemoveGameObject(solid);
    solid->GetComponent<engine::Renderer>()->setSharedMaterial(Glowing({0, 0, 0.4f, 1}));
    EXPECT_EQ(solid->layer(), 0);
    EXPECT_TRUE(Near(Draw().center(), {0.4f, 0, 0.2f, 1}));
}

TEST_F(TransparencyTest, AnOverflowingPoolDropsLayersAndNothingElse) {
    std::vector<Owned<Node>> panes;
    panes.reserve(5);
    for (int i = 0; i < 5; ++i)
        panes.emplace_back(Pane(kRed, 0.05f * static_cast<float>(i), 0, 5));
    // Which fragments find room is up to the GPU, but each pixel shows whole layers and every node is shown.
    long layers = 0;
    for (const Color& pixel : Draw().pixels) {
        // Each layer halves what shines through, so n layers give an alpha of 1 - 2^-n. An alpha
        // of 0.875 means 3 layers, and a red of 0.8 * 0.875 = 0.7.
        const long count = std::lround(-std::log2(1 - pixel.a));
        ASSERT_TRUE(Near(pixel, Color(0.8f, 0, 0, 1) * (1 - std::exp2(-static_cast<float>(count)))));
        layers += count;
    }
    // Five full panes offer 23100 fragments and 13860 are kept, three per pixel on average.
    EXPECT_EQ(layers, 3 * 70 * 66);

    panes.resize(1);
    for (const Color& pixel : Draw().pixels)
        ASSERT_TRUE(Near(pixel, {0.4f, 0, 0, 0.5f}));
}

TEST_F(TransparencyTest, ListsThatWereNeverBlendedDoNotComeBack) {
    const Owned<Node> orphan = Pane(kRed, 0, 0, 5);
    orphan->GetComponent<engine::Renderer>()->sharedMaterial()->SetOverrideTag("CustomRelpacementTaOITBlendColors",
                                                                               "None");
    Frame();
    orphan->SetActive(false);
    // With the frame before, this makes 64 frames.
    Frames(63);

    // The stamp of the first frame is in use again.
    Pane(kGreen, 0, 0, 5);
    for (const Color& pixel : Draw().pixels)
        ASSERT_TRUE(Near(pixel, {0, 0.4f, 0, 0.5f}));
}

TEST_F(TransparencyTest, SeeThroughObjectsAreFrozenAndGradedWithTheRest) {
    // Red reaches the gamma step as 0.8 * 0.5 = 0.4, and a top level of 0.5 stretches that to 0.8.
    MainSceneRTCamera::instance()->node()->AddComponent<ScreenPostprocessGamma>()->gammaMaxLevel = 0.5f;
    const Handle<Node> pane = Pane(kRed, 0);
    LastFrameSceneRT::instance().setEnabled(true);
    LastFrameSceneRT::instance().setPauseSceneRender(true);
    Frame();
    // The pane is hidden only after the paused frame, so its colour can come from nothing but the
    // kept picture.
    pane->SetActive(false);
    EXPECT_NEAR(Draw().center().r, 0.8f, 0.015f);
}

TEST_F(TransparencyTest, SetUpFindsTheShadowPassCamerasOnce) {
    const auto map = Add<CustomLightShadowMapGenerator>();
    const auto screen = Add<CustomLightScreenShadowGenerator>();
    Pane(kRed, 0);
    Frame();
    OITManager& manager = *OITManager::instance();
    EXPECT_EQ(manager.screenSize(), glm::ivec2(70, 66));
    // Switching off and on repeats the set-up, which must not list the same camera twice.
    manager.setEnabled(false);
    manager.setEnabled(true);
    EXPECT_THAT(manager.shadowMapCameras(), testing::ElementsAre(map->peekCamera()));
    EXPECT_EQ(manager.screenShadowCamera(), screen->peekCamera());
}

TEST_F(TransparencyTest, WithoutObjectsThereIsNoWorkAndWithoutProgramsPlainBlending) {
    engine::DestroyImmediate(Pane(kRed, 0));
    EXPECT_EQ(Count([this] { Frame(); }).dispatches, 0U);

    Pane(kRed, 0);
    Frame();
    // Counted after a frame, so that whatever the manager creates on first use is included.
    const std::size_t objects = engine::LiveObjectCount();
    OITManager::Shutdown();
    EXPECT_EQ(engine::LiveObjectCount(), objects - 3);
    EXPECT_TRUE(Near(Draw().center(), {0.4f, 0, 0, 0.5f}));
}

} // namespace
