/*
 * Draws a white wall seen head-on and compares the light it sends back with values worked out from
 * the lighting formulas. A test adds lights, replaces the wall's material or publishes textures
 * and keywords by hand, and Brightness or LightAt then draws a new frame or reads a finished one.
 * Changes to an existing light need setDirty before the next draw, while material changes and
 * global intensities take effect without it. The second fixture adds an environment map and its
 * configuration, and UseMap swaps in a new pair.
 */
#include "engine/graphics/ReflectionProbe.h"
#include "render/CustomLightEnvMapAssistor.h"
#include "tests/render/RenderTest.h"
#include "tests/support/Near.h"

namespace {

using namespace test;
using engine::kPi;

/// A white wall in the plane z = 0, seen head-on.
class LightingTest : public RenderTest {
protected:
    // An odd screen size puts a pixel centre exactly in the middle, where the wall's origin is
    // seen.
    LightingTest() : wall(Show(MakeQuad(), Lit(), Vec3(0), Vec3(4))) { engine::Screen::Resize(65, 65); }

    // It returns the green channel, so light that is purely red or blue reads as 0.
    float Brightness(const Vec3& point = Vec3(0)) { return LightAt(Draw(), point).g; }

    /// Adds up `weight(direction)` over the solid angle of a rect light, as seen from the origin.
    static float Integrate(const CustomLightRect& light, const std::function<float(Vec3)>& weight) {
        constexpr int kSteps = 100;
        float sum = 0;
        for (int i = 0; i < kSteps * kSteps; ++i) {
            // The light is cut into 100 by 100 cells that are sampled at their centres, from
            // -0.495 to 0.495 of its width and height.
            const Vec2 cell = (Vec2(i % kSteps, i / kSteps) + 0.5f) / float{kSteps} - 0.5f;
            const Vec3 point = light.node()->TransformPoint({cell * Vec2(light.m_width, light.m_height), 0});
            const Vec3 direction = glm::normalize(point);
            // Points behind the wall's plane add nothing. The cosine at the light over the squared
            // distance turns area into solid angle. That cosine is not clamped, so the result
            // holds only for a light that faces the origin.
            if (direction.z < 0)
                sum += weight(direction) * glm::dot(-direction, light.node()->forward()) / glm::dot(point, point);
        }
        // Its radiance is pi over its area.
        return light.m_intensity * kPi * sum / (kSteps * kSteps);
    }

    Handle<engine::MeshRenderer> wall;
};

TEST_F(LightingTest, DiffuseLightFollowsTheCosineTheColourAndTheGlobalIntensity) {
    // The green of 0.7354 is an encoded 0.5. The light's direction makes a cosine of 1 / sqrt(3 +
    // 1) = 0.5 with the wall's normal, which gives 0.5 of red and 0.25 of green.
    wall->setSharedMaterial(Lit({1, 0.7354f, 0, 1}));
    const auto light =
        AddLight<CustomLightDirectional>({std::sqrt(3.0f), 0, -1}, [](auto& sun) { sun.m_has_specular = false; });
    EXPECT_TRUE(Near(LightAt(Draw(), Vec3(0)), {0.5f, 0.25f, 0}, 0.01f));

    CustomLightManager::setGlobalLightIntensity(0.5f);
    EXPECT_NEAR(Brightness(), 0.125f, 0.005f);
    light->m_has_diffusion = false;
    light->setDirty();
    EXPECT_EQ(Brightness(), 0);
}

TEST_F(LightingTest, PointLightsFallOffAlikeInPixelAndVertexSlots) {
    // On a wall this small the corners are almost as far from the light as the middle, so light
    // worked out at the vertices matches light worked out at the pixel.
    wall->node()->setLocalScale(Vec3(0.1f));
    const auto light = AddLight<CustomLightPoint>({0, 0, -2}, [](auto& point) {
        point.m_has_specular = false;
        point.m_linear_attenuation = 0.5f;
        point.m_quadratic_attenuation = 0.5f;
    });
    for (const bool vertex : {false, true}) {
        light->m_is_vertex_light = vertex;
        light->m_range = 100;
        light->setDirty();
        // At distance 2 the linear term is 0.5 * 2 = 1 and the quadratic one 0.5 * 4 = 2, which
        // with the constant 1 gives a quarter.
        EXPECT_NEAR(Brightness(), 1.0f / (1 + 1 + 2), 0.005f);
        // The wall is 2 away, just beyond this range, so the light ends there altogether and does
        // not fade out slowly.
        light->m_range = 1.9f;
        light->setDirty();
        EXPECT_EQ(Brightness(), 0);
    }
}

TEST_F(LightingTest, ASpotBlendsItsThreeColoursAndEndsAtItsOuterCone) {
    AddLight<CustomLightSpot>({0, 0, -1.5f}, [](auto& spot) {
        spot.m_has_specular = false;
        spot.m_color_center = {0.5f, 0, 0, 1};
        spot.m_color_inner = {0, 0.5f, 0, 1};
        spot.m_color_outer = {0, 0, 0.5f, 1};
    });
    engine::Screen::Resize(257, 257);
    const Picture picture = Draw();
    const auto atAngle = [&](float degrees) {
        // The light is 1.5 in front of the wall, so the tangent turns an angle at the light into a
        // distance from the middle.
        return LightAt(picture, {1.5f * std::tan(glm::radians(degrees)), 0, 0});
    };
    EXPECT_TRUE(Near(atAngle(0), {0.5f, 0, 0}, 0.01f));
    // The inner colour of 0.5 arrives under a cosine of cos 22.5 = 0.924, which gives 0.46.
    EXPECT_TRUE(Near(atAngle(22.5f), {0, 0.46f, 0}, 0.02f));
    EXPECT_GT(atAngle(28).b, atAngle(28).g);
    EXPECT_EQ(atAngle(31), Vec3(0));
}

TEST_F(LightingTest, ARectLightMatchesItsIntegral) {
    const auto light = AddLight<CustomLightRect>({-1, 0.2f, -1}, [](auto& rect) {
        rect.m_width = 1.5f;
        rect.m_height = 0.6f;
        rect.m_intensity = 0.3f;
        rect.m_has_specular = false;
    });
    const Vec3 view = glm::normalize(Vec3(1, 0, -1));
    // The camera stands along `view`, since the reflection below is worked out for that direction.
    LookFrom(view * 3.0f);
    // A diffuse surface weighs each direction by its cosine over pi. The wall's normal is -z, so
    // that cosine is -l.z.
    EXPECT_NEAR(Brightness(), Integrate(*light, [](Vec3 l) { return -l.z / kPi; }), 0.003f);

    light->m_has_specular = true;
    light->setDirty();
    for (const float roughness : {0.2f, 0.45f, 0.8f}) {
        const float alpha2 = std::pow(roughness, 4.0f);
        const auto root = [&](float cosine) { return std::sqrt(alpha2 + (1 - alpha2) * cosine * cosine); };
        // This is the GGX lobe times the joint Smith visibility and the cosine. Both l.z and
        // view.z are negative, which explains the minus signs; `root` squares its argument and so
        // needs none. There is no Fresnel factor, so the material must reflect white in full.
        const float expected = Integrate(*light, [&](Vec3 l) {
            const float spread = std::pow(glm::normalize(l + view).z, 2.0f) * (alpha2 - 1) + 1;
            return alpha2 / (kPi * spread * spread) * 0.5f / (-l.z * root(view.z) - view.z * root(l.z)) * -l.z;
        });
        wall->setSharedMaterial(Lit(Color(1), roughness, 1));
        // The brightest case lies in the highlights' roll-off, which is not under test.
        CustomLightManager::setGlobalLightIntensity(0.3f / expected);
        EXPECT_NEAR(Brightness(), 0.3f, 0.04f) << roughness;
    }

    // From (-1, 0.2, -1) this target lies directly away from the wall. A rect light shines from
    // one side, so nothing may arrive.
    light->node()->LookAt({-2, 0.4f, -2});
    light->setDirty();
    EXPECT_EQ(Brightness(), 0);
}

TEST_F(LightingTest, AMaterialMayAnswerTheLightsInItsOwnWay) {
    // The response returns the surface's glow whatever the light's direction. That shows with both
    // lights, which stand behind the wall: each adds 0.2, and the avatar intensity of 0.5 halves
    // the sum of 0.4.
    wall->setSharedMaterial(engine::Create<engine::Material>(engine::Shader::FromSource(R"(@shader "Test/Flat"
#define SURFACE_FIELDS vec3 glow;
#define SURFACE_RESPONSE
#define SURFACE_AVATAR
#include "lighting/lighting.glsl"
@vertex
void main() { passLitVertex(meshVertex()); }
@fragment
Reflected surfaceResponse(Surface surface, IncidentLight light) { return Reflected(surface.glow, vec3(0.0)); }
void main() {
  Surface surface = beginSurface();
  surface.glow = vec3(0.2);
  writeSurface(surface);
})")));
    AddLight<CustomLightDirectional>({0, 0, 1});
    AddLight<CustomLightPoint>({1, 0, 1});
    CustomLightManager::setGlobalAvatarLightIntensity(0.5f);
    EXPECT_NEAR(Brightness(), 0.2f, 0.005f);
}

TEST_F(LightingTest, AScatteringMaterialGetsBackTheLightThatItStored) {
    wall->setSharedMaterial(engine::Create<engine::Material>(engine::Shader::FromSource(R"(@shader "Test/Skin"
#define SURFACE_SCATTERS
#define SURFACE_ROUGH
#include "lighting/standard_material.glsl"
@fragment
void main() { writeSurface(standardSurface()); })")));
    // Lit head-on, the wall shows exactly the light's intensity, so 0.4 is the value to be stored
    // and found again.
    const auto light = AddLight<CustomLightDirectional>({0, 0, -1}, [](auto& sun) { sun.m_intensity = 0.4f; });
    globals().EnableKeyword("_KEYWORD_CUSTOM_SSS_RUNTIME_GENERATING_RENDERING");
    // This frame runs with the generating keyword and fills the screen with what the material
    // wants stored. The copy published next is what the fetching keyword makes it read.
    Frame();
    globals().SetTexture("_CustomSSSRuntimeTexture", engine::Create<engine::Texture2D>(engine::Screen::ReadFrame()));
    globals().DisableKeyword("_KEYWORD_CUSTOM_SSS_RUNTIME_GENERATING_RENDERING");
    globals().EnableKeyword("_KEYWORD_CUSTOM_SSS_RUNTIME_FETCH_RENDERING");
    // With the light off, the 0.4 can come only from the stored texture.
    light->setEnabled(false);
    EXPECT_NEAR(Brightness(), 0.4f, 0.01f);
}

TEST_F(LightingTest, ANormalMapTiltsTheSurfaceAlongItsTextureAxes) {
    const auto map = engine::Create<engine::Texture2D>(1, 1);
    // The normal (0.36, 0.48, 0.8) has length 1 and is packed into 0 to 1. Lights along the two
    // texture axes therefore see its x and y as their cosines.
    map->SetPixels(std::array{Color(0.5f + 0.5f * Vec3(0.36f, 0.48f, 0.8f), 1)});
    wall->sharedMaterial()->SetTexture("_BumpMap", map);
    wall->sharedMaterial()->EnableKeyword("NORMAL_MAP");
    // The small z keeps the second light off the exact vertical and changes its cosine by less
    // than 0.001.
    for (const auto& [from, cosine] : {std::pair(Vec3(1, 0, 0), 0.36f), std::pair(Vec3(0, 1, -0.001f), 0.48f)}) {
        const auto light = AddLight<CustomLightDirectional>(from, [](auto& sun) { sun.m_has_specular = false; });
        EXPECT_NEAR(Brightness(), cosine, 0.01f);
        // A light left on would add its share to the next case.
        light->setEnabled(false);
    }
}

TEST_F(LightingTest, WhatOtherPassesPublishCountsWhileTheirKeywordIsOn) {
    const auto plain = [](float value) {
        const auto texture = engine::Create<engine::Texture2D>(1, 1);
        texture->SetPixels(std::array{Color(Vec3(value), 1)});
        return texture;
    };
    const auto grid = engine::Create<engine::Texture3D>(1, 1, 1, engine::TextureFormat::RGBAHalf);
    // Light that flows along +z, into the wall.
    grid->SetPixels(std::array{Color(0.5f, 0, 0.5f, 0)});
    globals().SetTexture("_CustomGIRuntimeLPVTexturePSHG", grid);
    // The shift puts the wall's plane z = 0 at 1, within the grid size of 2 that is set for the
    // three axes.
    globals().SetMatrix("_CustomGIRuntimeLPVWorld2Grid", engine::TRS({0, 0, 1}, engine::kNoRotation, Vec3(1)));
    for (const char* axis : {"X", "Y", "Z"})
        globals().SetFloat(std::string("_CustomGIRuntimeLPVGridSize") + axis, 2);
    globals().SetTexture("_CustomGIRuntimeScreenDiffusionTexture", plain(0.4f));
    globals().SetTexture("_CustomScreenMirrorReflection", plain(0.7354f));
    globals().SetVector("_CustomScreenMirrorReflectionPlaneEquationParams", {0, 0, -1, 0});
    // With the keywords still off, none of the published textures may show.
    EXPECT_EQ(Brightness(), 0);

    // For the grid, 0.2821 and 0.4886 are the constant and linear harmonic factors, and gathering
    // light over a hemisphere weakens the linear part to 2/3: 0.5 * (0.2821 + 0.3257) = 0.304. The
    // mirror texture's 0.7354 decodes to 0.5.
    const std::tuple<const char*, Handle<engine::Material>, float> cases[] = {
        {"_KEYWORD_CUSTOM_GI_LPV", Lit(), 0.5f * (0.2821f + 0.4886f * 2 / 3)},
        {"_KEYWORD_CUSTOM_GI_RUNTIME_OPTIMIZATIONAL_FETCH_RENDERING", Lit(), 0.4f},
        {"_KEYWORD_CUSTOM_MIRROR_REFLECTION", Lit(Color(1), 0, 1), 0.5f},
    };
    for (const auto& [keyword, material, expected] : cases) {
        wall->setSharedMaterial(material);
        globals().EnableKeyword(keyword);
        EXPECT_NEAR(Brightness(), expected, 0.012f) << keyword;
        globals().DisableKeyword(keyword);
    }

    // The pre-pass writes the bounced light alone, and as it is.
    globals().EnableKeyword("_KEYWORD_CUSTOM_GI_LPV");
    globals().EnableKeyword("_KEYWORD_CUSTOM_GI_RUNTIME_OPTIMIZATIONAL_GENERATING_RENDERING");
    // The pixel is read straight from the picture, without the decoding that LightAt does, and
    // still has to equal the plain value.
    EXPECT_NEAR(Draw().center().g, std::get<float>(cases[0]), 0.012f);
}

class EnvironmentTest : public LightingTest {
protected:
    // The probe sits on the assistor's own node, so turning that node turns both.
    EnvironmentTest() : assistor(Add<CustomLightEnvMapAssistor>()) {
        probe = assistor->node()->AddComponent<engine::ReflectionProbe>();
    }

    /// A new map that is red towards +x and black elsewhere; `alpha` is its shared multiplier where it is red.
    void UseMap(const std::string& name, const std::string& coefficients, float alpha = 1) {
        const auto map = engine::Create<engine::Cubemap>(1);
        map->setName(name);
        // Without filtering, the red face does not blend into its black neighbours.
        map->setFilterMode(engine::FilterMode::Point);
        for (int face = 0; face < 6; ++face)
            map->SetPixels(std::array{Color(face == 0 ? 0.5f : 0, 0, 0, face == 0 ? alpha : 1)}, face);
        probe->setTexture(map);
        // A configuration belongs to the map whose name it bears before the ending. Earlier
        // entries stay in the list, so a test needs a new name for each map.
        assistor->envMapConfigs.push_back(
            {name + ".config", R"({"AverageColor": "0.2, 0.4, 0.8", "Coeffs": ")" + coefficients + R"("})"});
    }

    /// Green radiance of 0.3 + 0.3 x.
    static constexpr const char* kBrightTowardsX = "9:0,1.0635,0|0,0,0|0,0,0|0,0.614,0|0,0,0|0,0,0|0,0,0|0,0,0|0,0,0";

    Handle<CustomLightEnvMapAssistor> assistor;
    Handle<engine::ReflectionProbe> probe;
};

TEST_F(EnvironmentTest, HarmonicsAndReflectionTurnWithTheAssistorAndFollowANewMap) {
    EXPECT_EQ(Brightness(), 0);
    // A dielectric reflects about one percent of this instead of scattering it.
    UseMap("first", kBrightTowardsX);
    EXPECT_NEAR(Brightness(), 0.3f, 0.01f);
    // The average colour (0.2, 0.4, 0.8) has its maximum in blue: the hue is 60 * (4 - 0.2 / 0.6)
    // = 220 degrees, stored as a share of the circle, the saturation 0.6 / 0.8 and the value 0.8.
    EXPECT_TRUE(Near(globals().GetVector("_CustomGlobalEnvAverageColorHSV"), {220.0f / 360, 0.75f, 0.8f, 0}, 1e-4f));

    // The quarter turn brings the map's +x side in front of the wall. The linear part, which
    // cancelled out before, now counts in full, weakened to 2/3 by the gathering over the
    // hemisphere: 0.3 + 0.2 = 0.5.
    assistor->node()->setEulerAngles({0, 90, 0});
    UseMap("second", kBrightTowardsX);
    EXPECT_NEAR(Brightness(), 0.3f + 0.3f * 2 / 3, 0.015f);
    wall->setSharedMaterial(Lit(Color(1), 0, 1));
    EXPECT_TRUE(Near(LightAt(Draw(), Vec3(0)), {0.5f, 0, 0}, 0.01f));

    // Decoded as x * pow(mix(1, alpha, w), y): 0.5 * 2 * 0.5^2.
    UseMap("third", kBrightTowardsX, 0.5f);
    // The new map is taken up in this frame, so that the decoding values set by hand afterwards
    // are the ones that the draw uses.
    Frame();
    globals().SetVector("_CustomCubeMapHDR", {2, 2, 0, 1});
    EXPECT_NEAR(LightAt(Draw(), Vec3(0)).r, 0.25f, 0.01f);
}

TEST_F(EnvironmentTest, AReflectanceTableIsReadByViewAngleAndRoughness) {
    assistor->m_BRDF_LUT = engine::Create<engine::Texture2D>(2, 2);
    // Clamping keeps the lookups at the table's border from blending with its opposite side.
    assistor->m_BRDF_LUT->setWrapMode(engine::TextureWrapMode::Clamp);
    // Only a smooth surface that is seen head-on reflects: 0.4 of its colour, and 0.2.
    assistor->m_BRDF_LUT->SetPixels(std::array{Color(0), Color(0.4f, 0.2f, 0, 1), Color(0), Color(0)});
    assistor->node()->setEulerAngles({0, 90, 0});
    UseMap("map", "");
    wall->setSharedMaterial(Lit(Color(1), 0, 1));
    // The table's 0.4 scales the white reflectance and 0.2 is added to it, so 0.6 of the map's red
    // of 0.5 comes back.
    EXPECT_NEAR(LightAt(Draw(), Vec3(0)).r, 0.5f * 0.6f, 0.01f);
    wall->setSharedMaterial(Lit(Color(1), 1, 1));
    EXPECT_NEAR(LightAt(Draw(), Vec3(0)).r, 0, 0.01f);
}

TEST_F(EnvironmentTest, BadConfigurationsAreSurvived) {
    UseMap("good", kBrightTowardsX);
    Frame();
    UseMap("unlisted", "");
    // This removes the entry that UseMap has just added, so the map is in use without a
    // configuration. The earlier harmonics stay in force, while the average colour drops to 0.
    assistor->envMapConfigs.pop_back();
    EXPECT_NEAR(Brightness(), 0.3f, 0.01f);
    EXPECT_TRUE(Logged("EnvMapAssistor config file(unlisted) load faild"));
    EXPECT_EQ(globals().GetVector("_CustomGlobalEnvAverageColorRGB"), Vec4(0));

    // The first string announces nine triples but holds one, the second has a triple of two
    // numbers, and the third lacks the count. They are taken as no light at all, without an error
    // box.
    for (const char* unusable : {"9:1,1,1", "9:1,1|1,1,1|1,1,1|1,1,1|1,1,1|1,1,1|1,1,1|1,1,1|1,1,1", "1,1,1"}) {
        UseMap(unusable, unusable);
        EXPECT_EQ(Brightness(), 0) << unusable;
    }
    EXPECT_TRUE(host.BoxContents().empty());

    UseMap("garbled", "1:1,one,1");
    // A word in place of a number does raise a box, but one box for two frames: the failed map is
    // not tried again in the second.
    Frames(2);
    EXPECT_THAT(host.BoxContents(), testing::ElementsAre("GeneralError"));
    EXPECT_TRUE(Logged("m_env_map_assistor"));
}

TEST_F(EnvironmentTest, TheMirroredSceneCoversTheSurroundingsByTheShareThatReachesThePlane) {
    assistor->node()->setEulerAngles({0, 90, 0});
    UseMap("map", kBrightTowardsX);
    wall->setSharedMaterial(Lit(Color(1), 0, 1));
    Frame();
    // The plane is the wall's own, z = 0 with the normal -z, so the mirrored image applies to it.
    globals().SetVector("_CustomScreenMirrorReflectionPlaneEquationParams", {0, 0, -1, 0});
    globals().EnableKeyword("_KEYWORD_CUSTOM_MIRROR_REFLECTION");
    // The mirrored image holds the encoded colour times the share, and the share; 0.7354 encodes 0.5. The
    // surroundings alone reflect red of 0.5.
    const std::pair<Color, Vec3> cases[] = {
        {{0, 0, 0, 0}, {0.5f, 0, 0}},
        {{0, 0.7354f, 0, 1}, {0, 0.5f, 0}},
        {{0, 0.7354f / 2, 0, 0.5f}, {0.25f, 0.25f, 0}},
    };
    // The colour is divided by the share before it is decoded. In the last case 0.3677 / 0.5 gives
    // 0.7354 and so 0.5, of which half counts, and half of the red surroundings fills the rest.
    // Decoding 0.3677 directly would give only about 0.11.
    for (const auto& [stored, expected] : cases) {
        const auto mirrored = engine::Create<engine::Texture2D>(1, 1);
        mirrored->SetPixels(std::array{stored});
        globals().SetTexture("_CustomScreenMirrorReflection", mirrored);
        EXPECT_TRUE(Near(LightAt(Draw(), Vec3(0)), expected, 0.01f)) << stored.g << " " << stored.a;
    }
}

TEST_F(EnvironmentTest, ScreenOcclusionDimsOnlyTheSurroundings) {
    UseMap("map", kBrightTowardsX);
    AddLight<CustomLightDirectional>({0, 0, -1}, [](auto& sun) {
        sun.m_intensity = 0.2f;
        sun.m_has_specular = false;
    });
    // White means full occlusion here. The surroundings' 0.3 vanishes and the sun's 0.2 stays; if
    // both counted, the sum would be 0.5.
    globals().SetTexture("_CustomScreenAO", engine::Texture2D::whiteTexture());
    globals().EnableKeyword("_KEYWORD_CUSTOM_SCREEN_AO");
    EXPECT_NEAR(Brightness(), 0.2f, 0.005f);
}

} // namespace
