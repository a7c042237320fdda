/*
 * Draws quads with the avatar shaders under one known light and compares colours in the picture
 * with an earlier picture or with a value worked out by hand. Textures of a single pixel make each
 * input constant over the quad, so a change comes from the property that a test has just set. The
 * last two tests check edge smoothing and the darkening of the studio floor.
 */
#include "engine/graphics/Texture.h"
#include "render/CustomLightShadowMapGenerator.h"
#include "render/ScreenPostprocess.h"
#include "render/StudioFloor.h"
#include "tests/render/RenderTest.h"

namespace {

using engine::Material;
using test::Near;

Handle<engine::Texture2D> Solid(const Color& color) {
    const auto texture = engine::Create<engine::Texture2D>(1, 1);
    texture->SetPixels(std::vector{color});
    return texture;
}

/// A light of intensity 0.5 from the camera, so that a quad returns half its colour and nothing is rolled off.
class AvatarLook : public test::RenderTest {
protected:
    AvatarLook() {
        AddLight<CustomLightDirectional>({0, 0, -3}, [](CustomLightDirectional& light) { light.m_intensity = 0.5f; });
    }

    // Only the newest quad is remembered. Earlier ones go on being drawn, which lets make-up lie
    // over skin, so a test that wants them gone has to destroy or hide them.
    Handle<Material> ShowQuad(const std::string& shader) {
        const auto material = test::MakeMaterial("Corvanta/Avatar/" + shader);
        quad = test::Show(test::MakeQuad(), material)->node();
        return material;
    }

    Handle<Node> quad;
};

TEST_F(AvatarLook, MakeUpCoversItsRegionAloneByItsOpacity) {
    ShowQuad("Skin")->SetTexture("_MainTex", Solid({0.8f, 0.6f, 0.5f, 1}));
    const Vec3 inside(0.25f, -0.25f, 0);
    const Color bare = Seen(Draw(), inside);

    const auto lipstick = ShowQuad("FaceDecal");
    lipstick->SetTexture("_DecalAlphaMap", Solid(Color(1)));
    lipstick->SetColor("_MainColor", {0.6f, 0, 0.1f, 1});
    // The region starts at u 0.5, v 0 and is half the quad wide and high. The inside point, at u
    // 0.75, v 0.25, is its middle, and the outside points lie in the quarters beside and above it.
    lipstick->SetVector("_MorphLayerUVParams", {0.5f, 0, 0.5f, 0.5f});
    const test::Picture painted = Draw();
    EXPECT_LT(Seen(painted, inside).g, bare.g - 0.3f);
    for (const Vec3 outside : {Vec3(-0.25f, -0.25f, 0), Vec3(0.25f, 0.25f, 0)})
        EXPECT_TRUE(Near(Seen(painted, outside), bare));

    lipstick->SetFloat("_GlobalOpaque", 0.25f);
    EXPECT_TRUE(Near(Seen(Draw(), inside), glm::mix(bare, Seen(painted, inside), 0.25f)));
}

TEST_F(AvatarLook, EyeShadowLaysLaterColoursOverEarlierOnes) {
    const auto shadow = ShowQuad("EyeShadow");
    // The channels of the two maps stand for colours 1 to 8 in order, and here 1, 4 and 6 are
    // covered. Of four colours the last one covered is green 4, of eight it is blue 6, and white 7
    // must not show because its mask is 0.
    shadow->SetTexture("_CombineColorMaskMap1", Solid({1, 0, 0, 1}));
    shadow->SetTexture("_CombineColorMaskMap2", Solid({0, 1, 0, 0}));
    shadow->SetColor("_CombineColor1", {1, 0, 0, 1});
    shadow->SetColor("_CombineColor4", {0, 1, 0, 1});
    shadow->SetColor("_CombineColor6", {0, 0, 1, 1});
    shadow->SetColor("_CombineColor7", {1, 1, 1, 1});
    for (const auto& [keyword, channel] :
         {std::pair{"_KEYWORD_DECAL_COLORELEMENT_C4", 1}, {"_KEYWORD_DECAL_COLORELEMENT_C8", 2}}) {
        // The first keyword stays on in the second round, where the one for eight colours must
        // win.
        shadow->EnableKeyword(keyword);
        const Vec3 light = LightAt(Draw(), Vec3(0));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(light[i], i == channel ? 0.5f : 0, 0.04f) << keyword;
    }
}

TEST_F(AvatarLook, MakeUpOfOneColourTakesTheFirstOfMany) {
    for (const char* shader : {"FaceDecal", "FaceOverlay"}) {
        const auto material = ShowQuad(shader);
        ASSERT_FALSE(material->HasProperty("_CombineColor1"));
        for (const char* map : {"_MainTex", "_DecalAlphaMap"})
            material->SetTexture(map, Solid(Color(1)));
        material->EnableKeyword("_KEYWORD_DECAL_COLORELEMENT_C8");
        material->SetColor("_CombineColor1", {0, 1, 0, 1});
        const Vec3 light = LightAt(Draw(), Vec3(0));
        EXPECT_NEAR(light.g - light.r, 0.5f, 0.04f) << shader;
        engine::DestroyImmediate(quad);
    }
}

TEST_F(AvatarLook, AnEyebrowTakesItsShapesReliefAndFinish) {
    const auto eyebrow = ShowQuad("FaceOverlay");
    eyebrow->SetTexture("_MainTex", Solid({0.5f, 0.5f, 0.5f, 1}));
    const float plain = LightAt(Draw(), Vec3(0)).b;
    eyebrow->SetTexture("_GlossMetalSpecMap", Solid({0.7f, 0, 1, 1}));
    EXPECT_GT(LightAt(Draw(), Vec3(0)).b, 1.5f * plain);
    // 60 degrees from the light.
    eyebrow->SetTexture("_NormalTex", Solid({0.933f, 0.5f, 0.75f, 1}));
    // The normal decodes to about (0.866, 0, 0.5), so the light falls with a cosine of 0.5. The
    // gloss map is still set, and anything from 0.4 to 0.8 of the plain value passes.
    EXPECT_NEAR(LightAt(Draw(), Vec3(0)).b, 0.6f * plain, 0.2f * plain);
}

TEST_F(AvatarLook, WhatAMaskHidesIsNotDrawn) {
    for (const char* shader :
         {"Skin", "Cloth", "ECAvatarHairTwice", "ECAvatarHairTransparent", "ECAvatarHairTransparentOIT"}) {
        const auto material = ShowQuad(shader);
        EXPECT_GT(Draw().center().r, 0.5f) << shader;
        material->SetTexture("_MainTex", Solid({1, 1, 1, 0}));
        EXPECT_TRUE(Near(Draw().center(), Color(0))) << shader;
    }
}

TEST_F(AvatarLook, HairShinesInABandAcrossItsStrands) {
    const auto hair = ShowQuad("ECAvatarHairTwice");
    // With a black base colour, the highlight is what is left to measure.
    hair->SetColor("_MainColor", {0, 0, 0, 1});
    hair->SetTexture("_MainTex", Solid({0.68f, 0.68f, 0.68f, 1}));
    hair->SetFloat("_SpecularIntensityMultiple", 8);
    const auto shine = [&](const Vec3& angles) {
        quad->setEulerAngles(angles);
        return LightAt(Draw(), Vec3(0)).g;
    };
    // The strands run along x: rolling them about themselves keeps the highlight, and tipping them loses it.
    const float headOn = shine({0, 0, 0});
    EXPECT_GT(shine({30, 0, 0}), 0.7f * headOn);
    EXPECT_LT(shine({0, 30, 0}), 0.1f * headOn);

    hair->SetFloat("_SpecularIntensityMultiple", 0);
    // Lightened halfway from black.
    hair->SetFloat("_FinishCorrectHSBLuminance", -0.5f);
    // This is sRGB 0.5 as linear light, which the lamp's intensity then halves to 0.107.
    constexpr float kLinearMidGrey = 0.214f;
    EXPECT_NEAR(shine({0, 0, 0}), 0.5f * kLinearMidGrey, 0.01f);
}

TEST_F(AvatarLook, ASmoothedEdgeCoversPixelsByTheirArea) {
    constexpr float kSlope = 0.125f;
    const Quat tilt = engine::Euler(0, 0, glm::degrees(std::atan(kSlope)));
    // The quad is ten units high and shifted by half of that along its own axis, so its upper edge
    // passes through the origin with the given slope.
    test::Show(test::MakeQuad(), Glowing({0.6f, 0, 0, 1}), tilt * Vec3(0, -5, 0), Vec3(10))->node()->setRotation(tilt);
    MainSceneRTCamera::instance()->node()->AddComponent<ScreenPostprocessSmoothEdges>();
    const test::Picture picture = Draw();

    // Unsmoothed, a column's sum is off by up to half a pixel.
    for (int x = 12; x < 52; ++x) {
        float covered = 0;
        for (int y = 24; y < 40; ++y)
            covered += picture.at(x, y).r / picture.at(x, 2).r;
        // At the centre, x = 31.5, the edge crosses the middle of the 16 rows, which leaves 8
        // covered. Each column to the right adds an eighth, so x = 51 gives 8 + 0.125 * 19.5,
        // about 10.4.
        EXPECT_NEAR(covered, 8 + kSlope * (static_cast<float>(x) - 31.5f), 0.2f) << x;
    }
}

using StudioFloorTest = test::RenderTest;

TEST_F(StudioFloorTest, DarkensTheBackgroundAroundAndBehindWhatStandsOnIt) {
    AddLight<CustomLightDirectional>({-2, 2, 0}, [](auto& light) { light.m_shadow_opened = true; });
    const auto map =
        Add<CustomLightShadowMapGenerator>([](auto& generator) { generator.m_camera_target_offset = Vec3(0); });
    Node::Create()->AddComponent<StudioFloor>();
    camera->setBackgroundColor(Color(1));
    test::Show(test::MakeCube(), Lit(), {0, 0.25f, 0}, {0.2f, 0.5f, 0.2f});
    LookFrom({0, 2, -0.01f});

    const test::Picture picture = Draw();
    // The light comes down at 45 degrees from the left, so the cube, 0.5 high, throws its shadow
    // from x = 0.1 to about 0.6.
    EXPECT_LT(Seen(picture, {0.35f, 0, 0}).r, 0.9f);
    // Seen from height 2, the cube's top edge hides the floor as far as -0.1 * 2 / 1.5 = -0.133,
    // so this point is floor just beside the cube on its lit side.
    EXPECT_LT(Seen(picture, {-0.145f, 0, 0}).r, 0.97f);
    EXPECT_EQ(Seen(picture, {-0.45f, 0, 0}).r, 1);

    // The floor takes its darkening from the shadow map, so without one the background must come
    // back unchanged.
    map->setEnabled(false);
    EXPECT_EQ(Seen(Draw(), {0.35f, 0, 0}).r, 1);
}

} // namespace
