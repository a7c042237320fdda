/*
 * Checks shadows from the light's map through to the screen-space image that surfaces read. The
 * fixture sets up a floor, a shadow map generator and a screen shadow generator; a test adds a
 * casting light and objects, then DrawShadow() runs a frame and returns _CustomScreenShadow. In
 * that image 1 is full shadow and 0 is none. Red holds the shadow of the opaque scene, while green
 * is read for surfaces with a shadow of their own, such as covers. Expected positions follow from
 * the light's place at (-3, 3, 0) and plain geometry.
 */
#include "engine/graphics/Image.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "render/CustomLightScreenShadowGenerator.h"
#include "render/CustomLightShadowMapGenerator.h"
#include "render/MaterialDissolve.h"
#include "tests/render/RenderTest.h"
#include "tests/support/Near.h"

namespace {

using namespace test;

/// A floor seen from straight above, under lights that cast full shadows.
class ShadowTest : public RenderTest {
protected:
    // Aimed at the origin, light from here falls at 45 degrees along +x, so something at height h
    // throws its shadow h farther along x.
    static constexpr Vec3 kLightPosition{-3, 3, 0};

    ShadowTest() {
        engine::Screen::Resize(128, 128);
        // The small step in z keeps the view from being exactly vertical, where a look-at with a
        // vertical up vector has no defined roll.
        LookFrom({0, 5, -0.01f});
        ShowFloor(Lit());
        map = Add<CustomLightShadowMapGenerator>([](auto& generator) {
            generator.m_resolution = ESMR_512_512;
            generator.m_camera_orthographic_size = 2.5f;
            generator.m_camera_target_offset = Vec3(0);
            generator.m_camera_distance = 3;
        });
        screen = Add<CustomLightScreenShadowGenerator>();
    }

    template <class T = CustomLightDirectional>
    Handle<T> AddCaster(float penumbra = 0) {
        // The default penumbra of 0 gives hard edges, which lets tests compare with exactly 0 and
        // 1. The range is set under `if constexpr`, so the other light types need not have that
        // member.
        return AddLight<T>(kLightPosition, [&](T& light) {
            light.m_shadow_opened = true;
            light.m_shadow_strength = 1;
            light.m_shadow_light_size = penumbra;
            if constexpr (std::same_as<T, CustomLightDirectional>)
                light.m_shadow_range = 8;
        });
    }

    Picture DrawShadow() {
        Frame();
        return ReadPixels(globals().GetTexture("_CustomScreenShadow"));
    }

    /// The cube at (0, 1, 0.8), 0.4 wide, throws its shadow around `centre` and nowhere else.
    void ExpectCubeShadowAt(const Vec3& centre) {
        Show(MakeCube(), Lit(), {0, 1, 0.8f}, Vec3(0.4f));
        const Picture shadow = DrawShadow();
        EXPECT_EQ(Seen(shadow, centre).r, 1);
        // The caster is the only light, so a fully shadowed floor is black.
        EXPECT_EQ(Seen(ReadScreen(), centre).r, 0);
        // The lit points are the centre mirrored in z, a point on the other side in x, one 0.5
        // nearer in z, and the top of the cube itself. The last one catches a cube that shadows
        // its own lit face.
        for (const Vec3& lit :
             {centre * Vec3(1, 1, -1), centre * Vec3(-0.7f, 1, 1), centre - Vec3(0, 0, 0.5f), Vec3(0, 1.2f, 0.8f)})
            EXPECT_EQ(Seen(shadow, lit).r, 0);
    }

    Handle<CustomLightShadowMapGenerator> map;
    Handle<CustomLightScreenShadowGenerator> screen;
};

TEST_F(ShadowTest, ADirectionalLightCastsAlongItsAxis) {
    AddCaster();
    // The cube's centre is at height 1, so its shadow moves from x = 0 to x = 1 and keeps z = 0.8.
    ExpectCubeShadowAt({1, 0, 0.8f});
}

TEST_F(ShadowTest, ARectLightCastsAlongItsAxis) {
    AddCaster<CustomLightRect>();
    ExpectCubeShadowAt({1, 0, 0.8f});
}

TEST_F(ShadowTest, ASpotLightCastsAwayFromItsPosition) {
    AddCaster<CustomLightSpot>();
    // Rays spread from the light itself. From (-3, 3, 0) through (0, 1, 0.8) the step is (3, -2,
    // 0.8); 1.5 steps bring y to 0, at (1.5, 0, 1.2).
    ExpectCubeShadowAt({1.5f, 0, 1.2f});
}

TEST_F(ShadowTest, LitSurfacesDoNotShadowThemselves) {
    const auto light = AddCaster(0.05f);
    Show(MakeSphere(), Lit(), {0, 0.5f, 1});
    for (const float elevation : {10.0f, 45.0f, 85.0f}) {
        // With a yaw of 90 the light always travels along x, so the sphere's shadow stays near z
        // 0.5 to 1.5. The floor probes below use z from 0 down to -1.5 and never meet it, whatever
        // the elevation.
        light->node()->setEulerAngles({elevation, 90, 0});
        light->setDirty();
        const Picture shadow = DrawShadow();
        float worst = 0;
        for (float u = -1; u <= 1; u += 0.02f) {
            for (float v = 0; v <= 1; v += 0.02f) {
                worst = std::max(worst, Seen(shadow, {1.5f * u, 0, -1.5f * v}).r);
                const Vec3 normal = glm::normalize(Vec3(u, 0.7f, v - 0.7f));
                // Keeps to points of the sphere that face the light by more than a cosine of 0.25,
                // about 75 degrees. Nearer the terminator, shadow is not held to be wrong.
                if (glm::dot(normal, -light->node()->forward()) > 0.25f)
                    worst = std::max(worst, Seen(shadow, Vec3(0, 0.5f, 1) + 0.5f * normal).r);
            }
        }
        EXPECT_LE(worst, 0.02f) << elevation;
    }
}

TEST_F(ShadowTest, ThePenumbraIsASmoothRampOfTheLightsSize) {
    AddCaster(0.05f);
    Show(MakeCube(), Lit(), {0, 1, 0.8f}, Vec3(0.4f));
    // A close view of the shadow's edge: the cube's near side is at z = 0.8 - 0.2 = 0.6, and the
    // light does not move it in z.
    LookFrom({1, 0.5f, 0.599f}, {1, 0, 0.6f});
    const Picture shadow = DrawShadow();
    const auto across = [&](float metres) { return Seen(shadow, {1, 0, 0.6f + metres}).r; };
    EXPECT_EQ(across(-0.06f), 0);
    EXPECT_NEAR(across(0), 0.5f, 0.12f);
    EXPECT_EQ(across(0.06f), 1);
    // The tolerance allows a change from about 0 to 0.12 for each 3 mm, so the ramp may neither
    // fall back nor jump.
    for (float metres = -0.06f; metres < 0.06f; metres += 0.003f)
        EXPECT_NEAR(across(metres + 0.003f) - across(metres), 0.06f, 0.0601f) << metres;
}

TEST_F(ShadowTest, JitterSpreadsAPenumbraThatIsWiderThanTheFilter) {
    // The filter reaches 6 cm. Neighbouring pixels look the other 14 cm to either side.
    AddCaster(0.2f);
    // The larger cube keeps its edge in the same place, 1.1 - 0.5 = 0.6.
    Show(MakeCube(), Lit(), {0, 1, 1.1f}, Vec3(1));
    LookFrom({1, 0.5f, 0.599f}, {1, 0, 0.6f});
    // Averages two neighbours because the jitter texture is two texels wide, so a pair takes one
    // sample of each.
    const auto pairAt = [&](const Picture& shadow, float metres) {
        const glm::ivec2 pixel = camera->WorldToScreenPoint({1, 0, 0.6f + metres});
        return (shadow.at(pixel.x, pixel.y).r + shadow.at(pixel.x + 1, pixel.y).r) / 2;
    };
    const Picture plain = DrawShadow();
    screen->m_jitter_texture = engine::Create<engine::Texture2D>(2, 1);
    screen->m_jitter_texture->SetPixels(std::array{Color(0, 0.5f, 0, 1), Color(1, 0.5f, 0, 1)});
    const Picture jittered = DrawShadow();

    for (const float metres : {-0.07f, 0.07f}) {
        EXPECT_NEAR(pairAt(plain, metres), metres > 0 ? 1 : 0, 0.01f);
        // At 0.07 one pixel looks 14 cm back, to -0.07 in the light, and the other forward, to
        // 0.21 in the shadow: (0 + 1) / 2 = 0.5.
        EXPECT_NEAR(pairAt(jittered, metres), 0.5f, 0.02f);
    }
}

TEST_F(ShadowTest, ASkinnedMeshsShadowFollowsItsPose) {
    AddCaster();
    const Handle<engine::Mesh> mesh = MakeCube();
    // Every vertex hangs fully on bone 0 with an identity bind pose, so the bone alone sizes and
    // places the cube.
    mesh->setBoneWeights(std::vector(mesh->vertexCount(), engine::BoneWeight{{0}, {1}}));
    mesh->setBindPoses({Mat4(1)});
    const Handle<Node> bone = Node::Create();
    bone->setLocalScale(Vec3(0.4f));
    const auto renderer = Node::Create()->AddComponent<engine::SkinnedMeshRenderer>();
    renderer->setSharedMesh(mesh);
    renderer->setSharedMaterial(Lit());
    renderer->setBones({bone});

    for (const float z : {0.8f, -0.8f}) {
        bone->setPosition({0, 1, z});
        const Picture shadow = DrawShadow();
        EXPECT_EQ(Seen(shadow, {1, 0, z}).r, 1);
        // On the second turn this is the spot shadowed before, so a pose kept from the first frame
        // would show here.
        EXPECT_EQ(Seen(shadow, {1, 0, -z}).r, 0);
    }
}

TEST_F(ShadowTest, SeeThroughSurfacesCastWhereTheyCoverAndKeepTheirOwnShadow) {
    AddCaster();
    const Handle<engine::Material> veil = Glowing({0, 0, 0, 0.6f}, "Corvanta/DefaultTransparent");
    Show(MakeQuad(), veil, {0, 0.2f, 0})->node()->setLocalEulerAngles({90, 0, 0});
    // The veil's shadow moves 0.2 along x and still covers the centre. Red is the floor's shadow;
    // green stays 0 because nothing shades the veil.
    EXPECT_TRUE(Near(DrawShadow().center(), {1, 0, 0, 1}));
    // The veil's alpha of 0.6 is now under the cutoff, so it stops casting.
    veil->SetFloat("_Cutoff", 0.7f);
    EXPECT_TRUE(Near(DrawShadow().center(), {0, 0, 0, 1}));
}

TEST_F(ShadowTest, WhatHasDissolvedCastsNoShadow) {
    AddCaster();
    // Noise of one half everywhere.
    const std::vector<std::uint8_t> noise = engine::EncodePng(engine::Image{2, 2, std::vector<std::uint8_t>(16, 128)});
    package.Write("resources/Textures/DissolveNoise.png", std::string(noise.begin(), noise.end()));
    const auto cube = Show(MakeCube(), Lit(), {0, 1, 0.8f}, Vec3(0.4f));
    const Handle<MaterialDissolve> dissolve = cube->node()->AddComponent<MaterialDissolve>();
    dissolve->dissolveEnabled = true;
    // The noise is 128 / 255, about 0.5. A value of 0.3 lies below it and leaves the cube whole;
    // 0.7 lies above it and dissolves all of it.
    dissolve->dissolveValue = 0.3f;
    EXPECT_EQ(Seen(DrawShadow(), {1, 0, 0.8f}).r, 1);
    dissolve->dissolveValue = 0.7f;
    EXPECT_EQ(Seen(DrawShadow(), {1, 0, 0.8f}).r, 0);
}

TEST_F(ShadowTest, AThinCoverShadowsACutOutFullyAndHairOnlyPartly) {
    AddCaster()->node()->setEulerAngles({90, 0, 0});
    // A fifth of the fixture's size at the same resolution gives texels five times finer, for a
    // gap of only 18 mm between cover and quad.
    map->m_camera_orthographic_size = 0.5f;
    const Handle<engine::Material> cover = Lit();
    cover->SetOverrideTag("CustomRelpacementTagReceiveShadow", "None");
    ShowFloor(cover)->setPosition({0, 0.518f, 0});
    const Handle<engine::Material> below = Lit();
    // Seen from its back.
    Show(MakeQuad(), below, {0, 0.5f, 0})->node()->setLocalEulerAngles({-90, 0, 0});

    below->SetOverrideTag("CustomRelpacementTagReceiveShadow", "Twice");
    EXPECT_EQ(DrawShadow().center().g, 1);
    // Less the bias, the light has come half of the 3 cm that absorb it.
    below->SetOverrideTag("CustomRelpacementTagReceiveShadow", "Distance");
    // The gap is 0.518 - 0.5 = 18 mm, and half of 3 cm is 15 mm, which leaves 3 mm for the bias.
    EXPECT_NEAR(DrawShadow().center().g, 0.5f, 0.03f);
}

TEST_F(ShadowTest, ASecondMapTakesOverWhereItReaches) {
    AddCaster();
    // The first map now covers only a little around the origin, and the cube is 0.8 away in z. Any
    // shadow must come from the second map.
    map->m_camera_orthographic_size = 0.1f;
    Add<CustomLightShadowMapGenerator>([](auto& closeUp) {
        closeUp.m_shadow_map_id = 1;
        closeUp.m_camera_target_offset = {0, 1, 0.8f};
    });
    ExpectCubeShadowAt({1, 0, 0.8f});
}

TEST_F(ShadowTest, TheLightCameraAimsAtTheAvatarUnlessACentreIsGiven) {
    // The light's camera stands 3 behind its target, the distance set in the fixture. Subtracting
    // this offset from its position gives the target.
    const Vec3 back = -3.0f * AddCaster()->node()->forward();
    const Handle<Node> root = Node::Create("Root");
    Node::Create("Hips", Node::Create("globalscale", root))->setPosition({1, 2, 3});
    map->m_camera_target_type = CustomLightShadowMapGenerator::ESMTT_Hips;
    Frame();
    CustomLightManager::setShadowMapCameraTargetRoot(root);
    const auto aim = [&] {
        Frame();
        return map->node()->position() - back;
    };
    EXPECT_TRUE(Near(aim(), {1, 2, 3}));
    const auto centre = Add<CustomLightShadowCenter>([](auto& component) { component.node()->setPosition({0, 1, 0}); });
    EXPECT_TRUE(Near(aim(), {0, 1, 0}));
    engine::DestroyImmediate(centre->node());
    engine::DestroyImmediate(root);
    // With both the centre and the avatar destroyed, the aim returns to the origin, although the
    // root was never unset.
    EXPECT_TRUE(Near(aim(), Vec3(0)));
}

TEST_F(ShadowTest, TexturesFollowTheSettingsAndGoWithTheShadow) {
    AddCaster();
    engine::Screen::Resize(129, 65);
    screen->m_resolution = ESSR_Half;
    // Pairs of a setting and the width it must give: the largest one ends at 2048, and a value
    // outside the enum at 16.
    for (const auto& [resolution, size] : {std::pair(ESMR_4096_4096, 2048), std::pair(EShadowMapResolution{9}, 16)}) {
        map->m_resolution = resolution;
        Frame();
        EXPECT_EQ(globals().GetTexture("_CustomShadowMap0")->width(), size);
    }
    const auto texture = globals().GetTexture("_CustomScreenShadow");
    // Half of 129 by 65, rounded down.
    EXPECT_EQ(glm::ivec2(texture->width(), texture->height()), glm::ivec2(64, 32));
    EXPECT_EQ(globals().GetFloat("_CustomScreenShadowJitterTileWidth"), 4);

    CustomLightManager::setShadowOpendd(false);
    // The floor is the only object, so a single draw means that no shadow pass drew it again.
    EXPECT_EQ(Count([this] { Frame(); }).draws, 1U);
    // The handle was taken while shadows were on; it tests false once its texture has been
    // destroyed.
    EXPECT_FALSE(texture);
    EXPECT_EQ(globals().GetInt("_CustomShadowMapValid0"), 0);
    EXPECT_EQ(globals().GetTexture("_CustomShadowMap0")->width(), 4);
}

TEST_F(ShadowTest, ADisabledPassLeavesNoShadowBehind) {
    AddCaster();
    Show(MakeCube(), Lit(), {0, 1, 0.8f}, Vec3(0.4f));
    for (const Handle<DrivenRender>& pass : {Handle<DrivenRender>(map), Handle<DrivenRender>(screen)}) {
        // On the second turn this also proves that the map pass recovered after being enabled
        // again.
        EXPECT_EQ(Seen(Draw(), {1, 0, 0.8f}).r, 0);
        pass->setEnabled(false);
        EXPECT_GT(Seen(Draw(), {1, 0, 0.8f}).r, 0.5f);
        pass->setEnabled(true);
    }
}

} // namespace
