/*
 * Draws a small studio scene and checks that, once warm, further frames compile no program, create
 * no object and give the same pixels. The fixture's constructor sets the screen and the view, adds
 * lights, sky and shapes, and then the generators, the background and the gamma step. The single
 * test saves its first picture and uses it as the reference for the counted frames.
 */
#include "engine/graphics/ReflectionProbe.h"
#include "render/CustomLightEnvMapAssistor.h"
#include "render/CustomLightGPassGenerator.h"
#include "render/CustomLightScreenShadowGenerator.h"
#include "render/CustomLightShadowMapGenerator.h"
#include "render/OITManager.h"
#include "render/ScreenBackground.h"
#include "render/ScreenPostprocess.h"
#include "tests/render/RenderTest.h"

namespace {

using namespace test;

/// Simple shapes under every kind of light, through every pass.
class StudioTest : public RenderTest {
protected:
    StudioTest() {
        engine::Screen::Resize(900, 600);
        LookFrom({0, 1.7f, -3.6f}, {0, 0.4f, 0});
        AddLights();
        AddSky();
        AddShapes();
        Add<CustomLightGPassGenerator>();
        Add<CustomLightShadowMapGenerator>([](auto& map) {
            map.m_resolution = ESMR_512_512;
            map.m_camera_orthographic_size = 2.2f;
            map.m_camera_target_offset = {0, 0.4f, 0};
            map.m_camera_distance = 2.5f;
        });
        Add<CustomLightScreenShadowGenerator>();
        Node::Create()->AddComponent<ScreenBackground>()->runtimeMaterial()->SetColor("_Color",
                                                                                      {0.25f, 0.28f, 0.34f, 1});
        MainSceneRTCamera::instance()->node()->AddComponent<ScreenPostprocessGamma>()->gamma = 1.05f;
    }

    void AddLights() {
        AddLight<CustomLightDirectional>({-2, 2.5f, -1.2f}, [](auto& sun) {
            sun.m_color = {1, 0.93f, 0.82f, 1};
            sun.m_intensity = 0.8f;
            // Of the four lights this is the one whose shadow is switched on here.
            sun.m_shadow_opened = true;
            sun.m_shadow_strength = 1;
            sun.m_shadow_light_size = 0.03f;
            sun.m_shadow_range = 6;
        });
        AddLight<CustomLightSpot>({1.3f, 2, -1}, [](auto& spot) {
            spot.node()->LookAt({1.3f, 0, -0.7f});
            spot.m_color_center = {0.7f, 0.5f, 0.2f, 1};
            spot.m_color_inner = {0.6f, 0.3f, 0.1f, 1};
            spot.m_color_outer = {0.5f, 0.1f, 0.1f, 1};
            spot.m_angle_center = 10;
            spot.m_angle_inner = 20;
            spot.m_angle_outer = 32;
        });
        AddLight<CustomLightRect>({1.6f, 1.1f, 2.2f}, [](auto& rect) {
            rect.m_color = {0.5f, 0.75f, 1, 1};
            rect.m_width = 1.6f;
            rect.m_height = 0.7f;
            rect.m_intensity = 2.5f;
        });
        AddLight<CustomLightPoint>({-1.9f, 0.4f, -0.6f}, [](auto& point) {
            point.m_is_vertex_light = true;
            point.m_color = {0.1f, 1, 0.2f, 1};
            point.m_quadratic_attenuation = 4;
        });
    }

    void AddSky() {
        const auto sky = engine::Create<engine::Cubemap>(16, engine::TextureFormat::RGBAHalf, true);
        sky->setName("sky");
        sky->setFilterMode(engine::FilterMode::Trilinear);
        for (int face = 0; face < 6; ++face) {
            std::vector<Color> texels;
            for (int i = 0; i < 16 * 16; ++i) {
                // Subtracting 7.5 and dividing by 8 samples texel centres: index 0 gives -0.9375
                // and index 15 gives 0.9375, never the edge itself.
                const Vec3 point = glm::normalize(Vec3((Vec2(i % 16, i / 16) - 7.5f) / 8.0f, 1));
                // Faces 2 and 3 look straight up and down, so there the depth axis is the height.
                // On the side faces rows run downwards: the first texel has y = -0.9375, which
                // normalizes to a height of about 0.56.
                const float height = face == 2 ? point.z : face == 3 ? -point.z : -point.y;
                // The height term has alpha 0, so alpha stays 1 while blue runs from about 0.04 to
                // 0.32.
                texels.push_back(Color(0.12f, 0.14f, 0.18f, 1) + height * Color(0.06f, 0.09f, 0.14f, 0));
            }
            sky->SetPixels(texels, face);
        }
        // The smaller levels are computed from the top one, so all six faces must be filled first.
        sky->GenerateMips();
        const auto assistor = Add<CustomLightEnvMapAssistor>();
        assistor->node()->AddComponent<engine::ReflectionProbe>()->setTexture(sky);
        // These figures agree with the texels above: 0.12 times the root of 4 pi is 0.425, and
        // 0.06 times the root of 4 pi / 3 is 0.123. If the sky's colours change, these must
        // follow.
        assistor->envMapConfigs = {{"sky.config", R"({"AverageColor": "0.12,0.14,0.18", "Coeffs":
            "9:0.425,0.496,0.638|0.123,0.184,0.287|0,0,0|0,0,0|0,0,0|0,0,0|0,0,0|0,0,0|0,0,0"})"}};
    }

    static void AddShapes() {
        ShowFloor(Lit({0.62f, 0.62f, 0.62f, 1}, 0.35f), 9);
        // Each centre lies at half the shape's vertical scale, so that meshes of unit size stand
        // on y = 0.
        Show(MakeSphere(), Lit({0.9f, 0.9f, 0.88f, 1}, 0.8f), {-1.2f, 0.4f, -0.1f}, Vec3(0.8f));
        Show(MakeSphere(), Lit({0.75f, 0.12f, 0.1f, 1}, 0.2f), {0.2f, 0.3f, -0.8f}, Vec3(0.6f));
        Show(MakeSphere(), Lit({1, 0.85f, 0.55f, 1}, 0.3f, 1), {1.2f, 0.35f, 0.2f}, Vec3(0.7f));
        Show(MakeCube(), Lit({0.3f, 0.5f, 0.8f, 1}, 0.6f), {-0.1f, 0.55f, 0.7f}, {0.6f, 1.1f, 0.6f})
            ->node()
            ->setLocalEulerAngles({0, 30, 0});

        // Both panes share one centre and turn opposite ways, so they cross, and no order of whole
        // objects is right for every pixel.
        for (const auto& [color, yaw] :
             {std::pair(Color(1, 0.8f, 0.1f, 0.45f), 35.0f), std::pair(Color(0.1f, 0.8f, 1, 0.45f), -35.0f)}) {
            const Handle<engine::Material> glass = MakeMaterial("Corvanta/DefaultTransparent");
            glass->SetColor("_Color", color);
            const Handle<Node> pane = Show(MakeQuad(), glass, {-0.6f, 0.25f, -1.1f}, {0.7f, 0.5f, 1})->node();
            pane->setLocalEulerAngles({0, yaw, 0});
            pane->AddComponent<OITProxy>();
        }
    }
};

TEST_F(StudioTest, AWarmFrameCompilesAndCreatesNothingAndRepeatsItself) {
    Frame();
    const Picture first = Draw();
    first.Save("studio");

    // The screen is read after the count, so that the reading cannot add to it.
    const engine::GraphicsCounters counted = Count([this] { Frames(2); });
    EXPECT_EQ(counted.programsCompiled, 0U);
    EXPECT_EQ(counted.objectsCreated, 0U);
    EXPECT_TRUE(ReadScreen().pixels == first.pixels);
    EXPECT_TRUE(host.BoxContents().empty());
}

} // namespace
