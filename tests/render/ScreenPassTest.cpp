/*
 * Checks the two effects of the screen pass, ambient occlusion and light haze, through the global
 * textures, keyword and integer it publishes. Each effect has its own fixture: a box on a floor
 * for occlusion, and a plate under a light from above for haze, with occlusion turned off. Tests
 * change a public setting, run Frame() so that the pass picks it up, and then read pixels, sizes
 * or global state. Disabling or destroying the pass has to clear its state at once, without
 * another frame.
 */
#include "engine/graphics/ReflectionProbe.h"
#include "engine/graphics/Screen.h"
#include "render/CustomLightDefaultTextureProvider.h"
#include "render/CustomLightEnvMapAssistor.h"
#include "render/CustomLightGPassGenerator.h"
#include "render/CustomLightScreenPassGenerator.h"
#include "render/CustomLightShadowMapGenerator.h"
#include "tests/render/RenderTest.h"

namespace {

using namespace test;

constexpr const char* kKeyword = "_KEYWORD_CUSTOM_SCREEN_AO";

/// A box standing on a floor, seen from above and in front, under a uniform grey sky.
class ScreenPassTest : public RenderTest {
protected:
    ScreenPassTest() {
        engine::Screen::Resize(96, 96);
        LookFrom({0, 1.2f, -1.2f}, {0, 0, 0.1f});
        Add<CustomLightGPassGenerator>();
        screenPass = Add<CustomLightScreenPassGenerator>([](auto& pass) {
            pass.m_AO_radius_shadow = 0.05f;
            pass.m_AO_radius1 = 0.15f;
            pass.m_AO_radius2 = 0;
        });
        ShowFloor(Lit());
        Show(MakeCube(), Lit(), {0, 0.15f, 0.2f}, Vec3(0.3f));
    }

    /// Radiance of 0.4 from every side.
    void AddSky() {
        // The cube map has one pixel per face. The nine coefficients describe the same sky as
        // spherical harmonics: a constant radiance L has only the first term, L * sqrt(4 * pi),
        // here 0.4 * 3.545 = 1.418. Change the colour, the average and that term together, or they
        // describe different skies.
        const auto assistor = Add<CustomLightEnvMapAssistor>();
        const auto map = engine::Create<engine::Cubemap>(1);
        map->setName("grey");
        for (int face = 0; face < 6; ++face)
            map->SetPixels(std::array{Color(0.4f, 0.4f, 0.4f, 1)}, face);
        assistor->node()->AddComponent<engine::ReflectionProbe>()->setTexture(map);
        assistor->envMapConfigs.push_back(
            {"grey.config", R"({"AverageColor": "0.4,0.4,0.4", "Coeffs": "9:1.418,1.418,1.418|0,0,0|0,0,0|0,0,0|)"
                            R"(0,0,0|0,0,0|0,0,0|0,0,0|0,0,0"})"});
    }

    float OcclusionAt(const Vec3& point) { return Seen(ReadPixels(globals().GetTexture("_CustomScreenAO")), point).r; }

    Handle<CustomLightScreenPassGenerator> screenPass;
};

TEST_F(ScreenPassTest, OcclusionGathersWhereSurfacesMeetAndNowhereElse) {
    Frame();
    // An assertion, because without the keyword the readings below would say nothing about the
    // pass.
    ASSERT_TRUE(globals().IsKeywordEnabled(kKeyword));
    // On the floor just in front of the box's foot, on the open floor, and on the box's top.
    EXPECT_GT(OcclusionAt({0, 0, 0.03f}), 0.15f);
    EXPECT_LT(OcclusionAt({0.35f, 0, -0.3f}), 0.02f);
    EXPECT_LT(OcclusionAt({0, 0.3f, 0.2f}), 0.02f);
    // The open floor at the view's top edge, where samples fall outside the view.
    EXPECT_EQ(ReadPixels(globals().GetTexture("_CustomScreenAO")).at(48, 95).r, 0);
}

TEST_F(ScreenPassTest, OnlyTheAmbientLightIsDimmed) {
    const Vec3 foot(0, 0, 0.03f);
    // Leaves m_make_AO as it was last set, so the order of calls matters to whatever reads the
    // occlusion texture afterwards.
    const auto brightnessAt = [&](bool occlusion) {
        screenPass->m_make_AO = occlusion;
        return LightAt(Draw(), foot).g;
    };
    // The light comes from the viewer's side, so the box behind the foot does not shade it and
    // only occlusion could dim it.
    AddLight<CustomLightDirectional>({0, 1, -1});
    Frame();
    EXPECT_GT(brightnessAt(false), 0.2f);
    EXPECT_NEAR(brightnessAt(true), brightnessAt(false), 0.004f);

    // Take the direct light away, so that the sky alone lights the floor.
    Node::FindComponentInScene<CustomLightDirectional>()->node()->SetActive(false);
    AddSky();
    Frame();
    const float open = brightnessAt(false);
    // This has to be the later of the two calls. It leaves occlusion on, so OcclusionAt below
    // reads the image that dimmed this picture; with the order reversed it would read the black
    // default.
    const float occluded = brightnessAt(true);
    EXPECT_GT(open, 0.2f);
    EXPECT_LT(occluded, open * 0.9f);
    // Ambient light is scaled by one minus occlusion: an occlusion of 0.3 should leave 0.7 of the
    // open brightness.
    EXPECT_NEAR(occluded / open, 1 - OcclusionAt(foot), 0.04f);
}

TEST_F(ScreenPassTest, TheRawImageFollowsItsRatioAndTheFinalOneTheView) {
    engine::Screen::Resize(1022, 575);
    screenPass->m_select_AO_resolution = ESPR_Quarter;
    Frame();
    const Handle<engine::RenderTexture> final = screenPass->peekAOFinalTexture();
    // Sizes round down: 1022 / 4 = 255.5 gives 255, and 575 / 4 = 143.75 gives 143.
    EXPECT_EQ(glm::ivec2(screenPass->peekAOTexture()->width(), screenPass->peekAOTexture()->height()),
              glm::ivec2(255, 143));
    EXPECT_EQ(glm::ivec2(final->width(), final->height()), glm::ivec2(1022, 575));

    screenPass->m_select_AO_resolution = ESPR_Half;
    Frame();
    EXPECT_EQ(screenPass->peekAOTexture()->width(), 511);
    // The final image depends on the view's size alone, so a new ratio must keep the same texture
    // and not make another.
    EXPECT_EQ(screenPass->peekAOFinalTexture(), final);

    // A value outside the enum falls back to the full width and logs a message.
    screenPass->m_select_AO_resolution = static_cast<EScreenPassRatio>(7);
    Frame();
    EXPECT_EQ(screenPass->peekAOTexture()->width(), 1022);
    EXPECT_TRUE(Logged("CustomLight's screen AO is opened, but resolution is bad, use Full RT instead"));
}

TEST_F(ScreenPassTest, HalfSizeOcclusionStillFollowsTheEdges) {
    screenPass->m_select_AO_resolution = ESPR_Half;
    Frame();
    // The limits are those of the full-size test, so enlarging the image may not smear the foot's
    // occlusion onto the box's top.
    EXPECT_GT(OcclusionAt({0, 0, 0.03f}), 0.15f);
    EXPECT_LT(OcclusionAt({0, 0.3f, 0.2f}), 0.02f);
}

TEST_F(ScreenPassTest, SwitchedOffDisabledOrDestroyedItLeavesNoOcclusion) {
    const auto published = [&] { return Handle<engine::Texture>(globals().GetTexture("_CustomScreenAO")); };
    Frame();
    screenPass->m_make_AO = false;
    Frame();
    EXPECT_FALSE(globals().IsKeywordEnabled(kKeyword));
    EXPECT_FALSE(screenPass->peekAOFinalTexture());
    // Readers of the global still find a texture, a black one, which means no occlusion.
    EXPECT_EQ(published(), CustomLightDefaultTextureProvider::takeARGB32Black());

    screenPass->m_make_AO = true;
    Frame();
    EXPECT_TRUE(globals().IsKeywordEnabled(kKeyword));
    screenPass->setEnabled(false);
    // No Frame() comes before this check: disabling must clear the keyword itself. Enabling again
    // takes a frame to bring it back.
    EXPECT_FALSE(globals().IsKeywordEnabled(kKeyword));
    screenPass->setEnabled(true);
    Frame();
    EXPECT_TRUE(globals().IsKeywordEnabled(kKeyword));
    engine::DestroyImmediate(screenPass->node());
    EXPECT_FALSE(globals().IsKeywordEnabled(kKeyword));
    Frame();
    EXPECT_EQ(published(), CustomLightDefaultTextureProvider::takeARGB32Black());
}

TEST_F(ScreenPassTest, WithoutTheGPassThereIsNoOcclusion) {
    // The screen pass stays switched on; only the G pass that the fixture added is removed.
    engine::DestroyImmediate(Node::FindComponentInScene<CustomLightGPassGenerator>()->node());
    Frame();
    EXPECT_FALSE(globals().IsKeywordEnabled(kKeyword));
}

/// A light from above, and a plate over the left half of the view that shades the haze under it.
class ScreenHazeTest : public RenderTest {
protected:
    ScreenHazeTest() {
        engine::Screen::Resize(64, 64);
        AddLight<CustomLightDirectional>({0, 1, 0}, [](auto& light) {
            light.m_shadow_opened = true;
            light.m_shadow_range = 8;
        });
        Add<CustomLightShadowMapGenerator>([](auto& map) {
            map.m_resolution = ESMR_256_256;
            map.m_camera_orthographic_size = 4;
            map.m_camera_target_offset = Vec3(0);
            map.m_camera_distance = 4;
        });
        Add<CustomLightGPassGenerator>();
        screenPass = Add<CustomLightScreenPassGenerator>([](auto& pass) {
            pass.m_make_AO = false;
            pass.m_VLDistance = 6;
        });
        // The quad is 4 wide around x = -2, so it covers x from -4 to 0. The turn about x lays its
        // length of 8 along z.
        const Handle<Node> plate = Show(MakeQuad(), Lit(), {-2, 0.5f, 0}, Vec3(4, 8, 1))->node();
        plate->setEulerAngles({90, 0, 0});
    }

    Handle<CustomLightScreenPassGenerator> screenPass;
};

TEST_F(ScreenHazeTest, TheHazeIsLitWhereTheLightReachesIt) {
    Frame();
    ASSERT_EQ(globals().GetInt("_CustomScreenVLUsed"), 1);
    const Picture haze = ReadPixels(globals().GetTexture("_CustomScreenVL"));
    // Both pixels lie in the same row, one under the plate and one beyond its edge at x = 0.
    const float shaded = haze.at(8, 20).r;
    const float lit = haze.at(56, 20).r;
    EXPECT_GT(lit, 0.02f);
    EXPECT_LT(shaded, 0.5f * lit);
}

TEST_F(ScreenHazeTest, ItsImagesFollowTheirRatiosAndGoWhenItIsOff) {
    engine::Screen::Resize(1023, 575);
    screenPass->m_select_VL_resolution = ESPR_Half;
    screenPass->m_select_VL_shadow_resolution = ESPR_Half;
    Frame();
    for (const Handle<engine::RenderTexture>& image : {screenPass->peekVLTexture(), screenPass->peekVLShadowTexture()})
        EXPECT_EQ(glm::ivec2(image->width(), image->height()), glm::ivec2(511, 287));
    screenPass->m_make_VL = false;
    Frame();
    EXPECT_FALSE(screenPass->peekVLTexture() || screenPass->peekVLShadowTexture());
    EXPECT_EQ(globals().GetInt("_CustomScreenVLUsed"), 0);
    screenPass->m_make_VL = true;
    Frame();
    EXPECT_EQ(globals().GetInt("_CustomScreenVLUsed"), 1);
    engine::DestroyImmediate(screenPass->node());
    // Checked without a frame, since once the pass is gone nothing of it is left to reset the flag
    // later.
    EXPECT_EQ(globals().GetInt("_CustomScreenVLUsed"), 0);
}

} // namespace
