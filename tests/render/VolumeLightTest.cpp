/*
 * Checks the light beam by reading back the near and far distance textures that
 * CustomLightScreenVolumeLightGenerator publishes as globals, and by comparing colours on the
 * screen. The fixture builds one scene for all tests: a G-pass, the generator, a directional
 * light, a beam tied to that light and a wall behind. The tests then change one part at a time,
 * such as the light's flag, the resolution or the generator itself, and render again before they
 * look, because the globals follow only with a frame.
 */
#include "render/CustomLightGIRuntimeLPVGenerator.h"
#include "render/CustomLightGPassGenerator.h"
#include "render/CustomLightScreenFakeReflectionGenerator.h"
#include "render/CustomLightScreenSpaceReflectionGenerator.h"
#include "render/CustomLightScreenVolumeLightGenerator.h"
#include "render/LightBeam.h"
#include "tests/render/RenderTest.h"
#include "tests/support/Near.h"

namespace {

using namespace test;

constexpr const char* kKeyword = "_KEYWORD_CUSTOM_SCREEN_VOLUME_LIGHT";

/// A beam along +x through the origin, seen from the side, before a wall; a directional light gives it its colour.
class VolumeLightTest : public RenderTest {
protected:
    VolumeLightTest() {
        engine::Screen::Resize(128, 128);
        Add<CustomLightGPassGenerator>();
        volume = Add<CustomLightScreenVolumeLightGenerator>();
        light = AddLight<CustomLightDirectional>({-3, 0, 0}, [](auto& shining) { shining.m_has_volume_light = true; });
        beam = Node::Create("Beam")->AddComponent<LightBeam>();
        beam->light = light;
        beam->through = Vec3(0);
        // Through the origin with radius 0.5 and no spread, the tube spans depths 3 - 0.5 = 2.5 to
        // 3 + 0.5 = 3.5 on the camera's axis.
        beam->radius = 0.5f;
        beam->spread = 0;
        beam->length = 6;
        beam->color = Color(1);
        wall = Show(MakeQuad(), Glowing({0, 0, 0.5f, 1}), {0, 0, 2}, Vec3(8))->node();
    }

    float NearAt(const Vec3& point) const { return At("_CustomScreenVolumeLightNear", point); }
    float FarAt(const Vec3& point) const { return At("_CustomScreenVolumeLightFar", point); }
    // Reads the red channel where the camera sees the point. The viewport position is scaled by
    // the texture's own size, so it works at any resolution: 0.5 in a width of 128 gives column
    // 64. The point must lie inside the view, since a position of 1 would index one past the last
    // texel.
    float At(const char* name, const Vec3& point) const {
        const Picture picture = ReadPixels(globals().GetTexture(name));
        const Vec3 viewport = camera->WorldToViewportPoint(point);
        return picture.at(static_cast<int>(viewport.x * picture.width), static_cast<int>(viewport.y * picture.height))
            .r;
    }

    Handle<CustomLightScreenVolumeLightGenerator> volume;
    Handle<CustomLightDirectional> light;
    Handle<LightBeam> beam;
    Handle<Node> wall;
};

TEST_F(VolumeLightTest, NearAndFarAreWhereTheViewRayEntersAndLeavesTheBeam) {
    const Picture picture = Draw();
    picture.Save("light-beam");
    ASSERT_TRUE(globals().IsKeywordEnabled(kKeyword));
    // The camera is 3 in front of the axis, and the tube's section a polygon a little inside its circle.
    EXPECT_NEAR(NearAt({0, 0, 0}), 2.5f, 0.02f);
    EXPECT_NEAR(FarAt({0, 0, 0}), 3.5f, 0.02f);
    // Off the middle, where the ray (1, 0.3, 3) t from the camera meets the tube: 0.09 t² + (3 t - 3)² = 0.25.
    const float a = 9.09f, b = -18, c = 8.75f;
    // The smaller root is the entry: (18 - 2.42) / 18.18 = 0.857. The ray advances 3 in z for each
    // t, so the depth is about 2.57. The texture holds depth along the view axis; the length of
    // the slanted ray would be about 2.72.
    EXPECT_NEAR(NearAt({1, 0.3f, 0}), 3 * (-b - std::sqrt(b * b - 4 * a * c)) / (2 * a), 0.02f);
    // Outside the beam both are 0.
    EXPECT_EQ(NearAt({0, 1, 0}), 0);
    EXPECT_EQ(FarAt({0, 1, 0}), 0);

    // The beam glows with the length inside it, over the wall behind.
    const Vec3 inside = Vec3(Seen(picture, {0, 0, 0}));
    const Vec3 beside = Vec3(Seen(picture, {0, 1, 0}));
    EXPECT_GT(inside.r, beside.r + 0.2f);
    // Near the rim the view ray crosses only about 0.45 of depth inside the tube, against 1 in the
    // middle, so the glow must be weaker.
    EXPECT_GT(Vec3(Seen(picture, {0, 0, 0})).r, Vec3(Seen(picture, {0, 0.45f, 0})).r);
}

TEST_F(VolumeLightTest, TheFarDistanceStopsAtASurfaceInTheBeam) {
    // The quad stands at depth 3.2, between the tube's front at 2.5 and its back at 3.5, and
    // covers x from 0.3 to 0.7. The second point lies outside it and keeps 3.5.
    Show(MakeQuad(), Glowing({0.2f, 0.2f, 0.2f, 1}), {0.5f, 0, 3.2f - 3.0f}, Vec3(0.4f));
    Frame();
    EXPECT_NEAR(FarAt({0.5f, 0, 0.2f}), 3.2f, 0.03f);
    EXPECT_NEAR(FarAt({-1, 0, 0}), 3.5f, 0.03f);
}

TEST_F(VolumeLightTest, SwitchedOffItPublishesZeroTexturesAndKeepsTheExtrusion) {
    // The extrusion moves the near side towards the camera: 2.5 - 0.05 = 2.45.
    volume->m_volume_light_extrusion_param = 0.05f;
    volume->m_volume_light_distance_param = 3;
    Frame();
    EXPECT_NEAR(NearAt({0, 0, 0}), 2.45f, 0.02f);
    CustomLightManager::setScreenVolumeLightOpen(false);
    Frame();
    EXPECT_FALSE(globals().IsKeywordEnabled(kKeyword));
    EXPECT_EQ(globals().GetTexture("_CustomScreenVolumeLightNear")->width(), 4);
    // The distance parameter falls back from 3 to 1, while the extrusion stays as set.
    EXPECT_EQ(globals().GetFloat("_CustomScreenVolumeLightDistanceParam"), 1);
    EXPECT_EQ(globals().GetFloat("_CustomScreenVolumeLightExtrusionParam"), 0.05f);

    CustomLightManager::setScreenVolumeLightOpen(true);
    volume->m_resolution = ESVLR_Half;
    // Odd sides show that halving rounds down: 1023 gives 511 and 575 gives 287.
    engine::Screen::Resize(1023, 575);
    Frame();
    EXPECT_EQ(globals().GetTexture("_CustomScreenVolumeLightFar")->width(), 511);
    EXPECT_EQ(globals().GetTexture("_CustomScreenVolumeLightFar")->height(), 287);

    engine::Destroy(volume->node());
    Frame();
    EXPECT_FALSE(globals().IsKeywordEnabled(kKeyword));
}

TEST_F(VolumeLightTest, ABeamShowsOnlyWhileItsLightHasAVolumeLight) {
    const Vec3 lit = Vec3(Draw().center());
    // The flag is changed while the node is inactive, so that the light comes back with the new
    // value.
    light->node()->SetActive(false);
    light->m_has_volume_light = false;
    light->node()->SetActive(true);
    const Vec3 unlit = Vec3(Draw().center());
    EXPECT_GT(lit.r, unlit.r + 0.2f);
    // The beam now refers to a light that is gone, and must look just as it did without a volume
    // light.
    engine::Destroy(light->node());
    Frames(2);
    EXPECT_TRUE(Near(Vec3(Draw().center()), unlit, 0.01f));
}

TEST_F(VolumeLightTest, TheMirrorDrawsNoBeamFromTheViewsDistances) {
    // The plane holds the beam and the camera, so the mirror sees the beam where the view does.
    Add<CustomLightScreenFakeReflectionGenerator>();
    const auto mirrored = [this] {
        Frames(2);
        return ReadPixels(globals().GetTexture("_CustomScreenMirrorReflection"));
    };
    const Picture with = mirrored();
    // Without the generator the view's distances are gone. If the mirror had used them, its pixels
    // would change here.
    engine::Destroy(volume->node());
    const Picture without = mirrored();
    EXPECT_TRUE(with.pixels == without.pixels);
    // The beam is only left out: what stands behind it is mirrored alike.
    EXPECT_GT(without.center().b, 0.2f);
}

TEST_F(VolumeLightTest, AWarmFrameWithEveryLightingEffectCompilesAndCreatesNothing) {
    light->node()->SetActive(false);
    light->m_shadow_opened = true;
    light->node()->SetActive(true);
    Add<CustomLightGIRuntimeLPVGenerator>([](auto& bounce) {
        bounce.m_LPV_resolution_selected = EGILPVR_32_32_32;
        bounce.m_LPV_propagation_times = 1;
    });
    Add<CustomLightScreenFakeReflectionGenerator>([](auto& mirror) { mirror.m_blur_mirror_reflection = true; });
    Add<CustomLightScreenSpaceReflectionGenerator>();
    const auto frame = [this] {
        Frame();
        // A failed ASSERT leaves only this lambda; the test itself runs on.
        ASSERT_TRUE(CustomLightScreenSpaceReflectionGenerator::LayOver(driver->externalFinalRT()));
    };
    // Two frames warm everything up, and the third is counted.
    frame();
    frame();
    const engine::GraphicsCounters counted = Count([&] { frame(); });
    EXPECT_EQ(counted.programsCompiled, 0U);
    EXPECT_EQ(counted.objectsCreated, 0U);
    // Were an effect off, the zero counts would say nothing about it.
    for (const char* keyword : {kKeyword, "_KEYWORD_CUSTOM_MIRROR_REFLECTION", "_KEYWORD_CUSTOM_GI_LPV"})
        EXPECT_TRUE(globals().IsKeywordEnabled(keyword)) << keyword;
}

} // namespace
