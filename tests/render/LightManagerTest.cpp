/*
 * Checks how the light manager picks the shadow light, fills the numbered shader slots, announces
 * shadow renders and picks up objects that existed before it, and how the default textures are
 * shared. Lights are added through helpers, a frame publishes their data as globals, and the tests
 * read these back. The manager is reached through static calls, which have to give an empty or
 * false answer while no manager exists.
 */
#include "render/CustomLightDefaultTextureProvider.h"
#include "render/CustomLightGPassGenerator.h"
#include "render/CustomLightRectLTCData.h"
#include "render/CustomLightScreenShadowGenerator.h"
#include "render/CustomLightShadowMapGenerator.h"
#include "tests/render/RenderTest.h"

namespace {

using namespace test;
namespace Textures = CustomLightDefaultTextureProvider;

class LightManagerTest : public RenderTest {
protected:
    template <class T>
    Handle<CustomLight> Caster(float intensity = 1, bool vertex = false) {
        return AddLight<T>({1, 2, -2}, [&](T& light) {
            light.m_shadow_opened = true;
            light.m_intensity = intensity;
            light.m_is_vertex_light = vertex;
        });
    }
};

TEST_F(LightManagerTest, ShadowGoesToPixelLightsThenByKindThenByIntensityThenByAge) {
    AddLight<CustomLightPoint>({0, 1, 0}, [](auto& light) { light.m_is_vertex_light = true; });
    EXPECT_FALSE(CustomLightManager::takeShadowLight());

    // The order of creation matters here. The index expected below counts vertex lights too: the
    // point light is 0, this rect 1, the directional light 2 and the first spot 3. Of the two
    // equal spots the older one wins.
    const auto vertexRect = Caster<CustomLightRect>(5, true);
    const auto directional = Caster<CustomLightDirectional>(9);
    const auto spot = Caster<CustomLightSpot>();
    const auto equalSpot = Caster<CustomLightSpot>();
    const auto brightSpot = Caster<CustomLightSpot>(2);
    Handle<CustomLight> chosen;
    int index = 0;
    EXPECT_TRUE(CustomLightManager::calculateShadowData(chosen, index));
    EXPECT_EQ(chosen, spot);
    EXPECT_EQ(index, 3);
    // The bright spot is the fourth pixel light, and counts only once it has moved up into a slot.
    for (const auto& expected : {spot, brightSpot, equalSpot, directional, vertexRect}) {
        EXPECT_EQ(CustomLightManager::takeShadowLight(), expected);
        // Switching off the chosen light uncovers the next. The directional light follows the
        // spots in spite of its intensity of 9, and the vertex light comes last. That one stays
        // on, so the empty answer below is due to the global switch.
        if (expected != vertexRect)
            expected->setEnabled(false);
    }
    CustomLightManager::setShadowOpendd(false);
    EXPECT_FALSE(CustomLightManager::takeShadowLight());
    EXPECT_FALSE(CustomLightManager::calculateShadowData(chosen, index));
    // A failed search also has to clear both outputs, which still hold the spot and its index from
    // the first call.
    EXPECT_FALSE(chosen);
    EXPECT_EQ(index, -1);
}

TEST_F(LightManagerTest, SlotsFollowTheLightsThatAreEnabled) {
    const auto rect = AddLight<CustomLightRect>({0, 0, -2}, [](auto& light) { light.m_width = 4; });
    const auto spot = AddLight<CustomLightSpot>({0, 0, -1}, [](auto& light) {
        light.m_angle_center = 120;
        light.m_angle_inner = 0;
        light.m_angle_outer = 90;
        light.m_shadow_opened = true;
    });
    Frame();
    EXPECT_EQ(globals().GetColor("_CustomLightPixelColorCenter0").r, 0.5f);
    // The source radius is half of the width of 4.
    EXPECT_EQ(globals().GetFloat("_CustomLightPixelSourceRadius0"), 2);
    // The first three values are cosines of half the angles: 0 degrees gives 1, 90 gives cos 45 or
    // 0.7071, and 120 gives cos 60 or 0.5.
    EXPECT_TRUE(Near(globals().GetVector("_CustomLightPixelSpotParams01"), {1, std::sqrt(0.5f), 0.5f, 0}, 1e-5f));
    EXPECT_EQ(spot->peekLightShadowData().m_shadow_fov, 90);
    EXPECT_EQ(globals().GetInt("_CustomLightPixelIsShadowLight1"), 1);
    EXPECT_EQ(globals().GetTexture("_CustomLTCMatData"), Textures::takeRGBAFloatLTCMat());

    // Moving the node does not mark the light as dirty, so the slot keeps the position published
    // before.
    spot->node()->setPosition({0, 0, -5});
    Frame();
    EXPECT_EQ(globals().GetVector("_CustomLightPixelPosition1").z, -1);

    // Once slot 0 loses its light the spot moves up, and slot 1 has to fall back to its defaults.
    // With no rect light left, a plain white texture takes the place of the lookup matrices.
    engine::DestroyImmediate(rect->node());
    Frame();
    EXPECT_EQ(globals().GetInt("_CustomLightPixelIsShadowLight0"), 1);
    EXPECT_EQ(globals().GetInt("_CustomLightPixelInUsing1"), 0);
    EXPECT_EQ(globals().GetVector("_CustomLightPixelTangent1"), Vec4(1, 0, 0, 0));
    EXPECT_EQ(globals().GetTexture("_CustomLTCMatData"), Textures::takeARGB32White());
}

TEST_F(LightManagerTest, ANewManagerFindsWhatCameBeforeIt) {
    // Until a manager is added again, the pass cannot register and queries come back empty. The
    // new manager then has to find both the light and the pass by itself, as nothing adds them a
    // second time.
    engine::DestroyImmediate(lightRoot->GetComponent<CustomLightManager>());
    const auto light = Caster<CustomLightSpot>();
    Add<CustomLightGPassGenerator>();
    Frame();
    EXPECT_TRUE(Logged("Register G pass generator faild, G pass is noneffective!"));
    EXPECT_FALSE(CustomLightManager::takeGPassScreenDepthTexture());
    EXPECT_FALSE(CustomLightManager::setShadowMapCameraTargetRoot({}));

    lightRoot->AddComponent<CustomLightManager>();
    EXPECT_EQ(CustomLightManager::takeShadowLight(), light);
    EXPECT_TRUE(CustomLightManager::takeGPassScreenDepthTexture());
}

TEST_F(LightManagerTest, EveryShadowRenderIsAnnounced) {
    Caster<CustomLightDirectional>();
    Add<CustomLightShadowMapGenerator>();
    Add<CustomLightScreenShadowGenerator>();
    std::string heard;
    const Handle<Node> subscriber = Node::Create();
    CustomLightManager::addEventCameraRenderNotify(subscriber, [&](const CameraRenderNotice& notice) {
        heard += fmt::format("{}{}{} ", static_cast<int>(notice.type), notice.sparam1, notice.bparam0 ? "!" : "");
    });
    Frame();
    engine::DestroyImmediate(subscriber);
    Frame();
    // Types come in pairs, 1 with 2 and 3 with 4: the first carries a name and perhaps the flag
    // shown as an exclamation mark, the second neither. Two frames ran but the sequence appears
    // once, because the subscription ends with its subscriber.
    EXPECT_EQ(heard, "1Opaque 2 1Clip! 2 3Opaque 4 3Twice 4 3Transparent 4 3Distance! 4 ");
}

TEST_F(LightManagerTest, DefaultTexturesAreSharedAndRemade) {
    const auto one = Textures::takeRFloatOne();
    EXPECT_EQ(Textures::takeRFloatOne(), one);
    // The shared handle is dead after this, so the next request has to build the texture again.
    engine::DestroyImmediate(one);
    EXPECT_EQ(ReadPixels(Textures::takeRFloatOne()).at(3, 3), Color(1, 0, 0, 0));

    // Head-on, a narrow GGX lobe is exactly a cosine squeezed by twice its alpha.
    const Picture table = ReadPixels(Textures::takeRGBAFloatLTCMat());
    EXPECT_TRUE(Near(table.at(0, 0), {1, 0, 0, 2e-5f}, 1e-8f));
    // Roughness grows by 1/63 per texel. At x = 1 alpha is its square, 1 / (63 * 63), and the
    // entry is twice that, about 0.000504. At x = 0 a floor of 2e-5 takes the place of 0.
    EXPECT_TRUE(Near(table.at(1, 0), {1, 0, 0, 2.0f / (63 * 63)}, 1e-8f));
    EXPECT_EQ(ReadPixels(Textures::takeRGBAFloatLTCAmp()).at(0, 0), Color(1, 0, 0, 1));
    using CustomLightRectLTCData::LTC_Amp, CustomLightRectLTCData::LTC_Mat;
    EXPECT_EQ(std::vector(LTC_Mat.begin(), LTC_Mat.begin() + 8),
              (std::vector<double>{1, 0, 0, 2e-5, 1, 0, 0, 0.000503905}));
    EXPECT_EQ(std::vector(LTC_Amp.begin(), LTC_Amp.begin() + 4), (std::vector<double>{1, 0, 0, 0}));
}

} // namespace
