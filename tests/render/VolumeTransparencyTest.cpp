/*
 * Checks that VolumeTransparentController lays volume shapes over the finished scene, and that the
 * scene renders normally without it. The fixture sets up the wall and the haze but no controller,
 * so each test adds it through AddController when it wants it. Results are compared at the
 * picture's centre, where the haze is thickest, and at a corner it does not reach. The last test
 * looks at the kept texture and the values given to the shape's material.
 */
#include "render/VolumeTransparency.h"

#include "render/RenderLayers.h"
#include "render/ScreenPostprocess.h"
#include "tests/render/RenderTest.h"

namespace {

using namespace test;

/// A red wall behind a sphere of white haze on layer 13, seen through the main scene step, which may carry the
/// volume controller. The camera clears to opaque black, as the module's does.
class VolumeTransparencyTest : public RenderTest {
protected:
    VolumeTransparencyTest() {
        camera->setBackgroundColor({0, 0, 0, 1});
        Show(MakeQuad(), Glowing({0.5f, 0.1f, 0.1f, 1}), {0, 0, 1}, Vec3(4));
        const Handle<engine::Material> haze = MakeMaterial("Corvanta/VolumeShape");
        haze->SetColor("_Color", {1, 1, 1, 2});
        const Handle<engine::MeshRenderer> sphere = Show(MakeSphere(), haze, {0, 0, 0}, Vec3(1.2f));
        sphere->node()->setLayer(VolumeTransparentController::kVolumeLayer);
        shape = sphere->node()->AddComponent<VolumeTransparentObjectSphere>();
    }

    // The component has to be on the node before the restart, so that Initialize meets it there.
    // The node outlives the restart, which keeps the returned handle valid.
    Handle<VolumeTransparentController> AddController() {
        const Handle<VolumeTransparentController> controller =
            MainSceneRTCamera::instance()->node()->AddComponent<VolumeTransparentController>();
        MainSceneRTCamera::Shutdown();
        MainSceneRTCamera::Initialize();
        return controller;
    }

    Handle<VolumeTransparentObjectSphere> shape;
};

TEST_F(VolumeTransparencyTest, TheShapesLieOverTheSceneWhereTheyAreAndNowhereElse) {
    shape->node()->SetActive(false);
    // Taken without the shape, this is the reference for both the wall's colour and the corner.
    const Picture plain = Draw();
    const Color wall = plain.center();
    shape->node()->SetActive(true);
    EXPECT_TRUE(Near(wall, {0.5f, 0.1f, 0.1f, 1}, 0.03f));
    const Handle<VolumeTransparentController> controller = AddController();
    const Picture hazy = Draw();
    // White haze, thickest in the middle, over the red wall; the corners keep the wall.
    const Color middle = hazy.center();
    EXPECT_GT(middle.g, wall.g + 0.3f);
    EXPECT_GT(middle.r, middle.g - 0.05f);
    // Below 0.98 the haze is not saturated, so some of the wall still shows through.
    EXPECT_LT(middle.g, 0.98f);
    EXPECT_TRUE(Near(hazy.at(2, 2), plain.at(2, 2), 0.005f));

    // Switched off, or gone, the scene renders once, with the shapes among the other see-through objects.
    controller->m_do = false;
    const Color once = Draw().center();
    EXPECT_FALSE(Near(once, middle, 0.01f));
    engine::Destroy(controller);
    // Destroy takes effect with a frame, so one passes before the picture is compared.
    Frame();
    EXPECT_TRUE(Near(Draw().center(), once, 0.005f));
    const engine::Camera& scene = *MainSceneRTCamera::instance()->sceneCamera();
    // The scene camera must be left drawing the volume layer and clearing to a colour, or the
    // shapes would vanish from the plain render.
    EXPECT_TRUE(scene.cullingMask() & RenderLayers::Mask(RenderLayers::kVolume));
    EXPECT_EQ(scene.clearFlags(), engine::CameraClearFlags::SolidColor);
}

TEST_F(VolumeTransparencyTest, TheImageEffectsWorkOnTheFinishedFrameOnce) {
    AddController();
    const Color stored = Draw().center();
    const Handle<ScreenPostprocessGamma> gamma =
        MainSceneRTCamera::instance()->node()->AddComponent<ScreenPostprocessGamma>();
    // A gamma of 2 takes the square root: a stored 0.25 becomes 0.5. Applied twice it would give
    // about 0.71, well outside the tolerance.
    gamma->gamma = 2;
    const Color levelled = Draw().center();
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(levelled[channel], std::sqrt(stored[channel]), 0.02f) << channel;
}

TEST_F(VolumeTransparencyTest, TheKeptCopyFollowsTheTargetSizeAndTheShapeItsCamera) {
    const Handle<VolumeTransparentController> controller = AddController();
    Frame();
    const Handle<engine::RenderTexture> first = controller->m_backup_render_texture;
    Frame();
    // The same texture serves from frame to frame while the size stays the same.
    EXPECT_EQ(controller->m_backup_render_texture, first);
    engine::Screen::Resize(48, 32);
    Frame();
    // A handle does not keep its object alive: it turns false once the old texture is destroyed.
    EXPECT_FALSE(first);
    EXPECT_EQ(controller->m_backup_render_texture->width(), 48);
    EXPECT_EQ(controller->m_backup_render_texture->format(),
              MainSceneRTCamera::instance()->sceneCamera()->targetTexture()->format());

    // Taken in the late update, from the view of the frame before.
    Frame();
    const Mat4 p = MainSceneRTCamera::instance()->sceneCamera()->projectionMatrix();
    // These factors turn a screen position from 0 to 1 into a view direction. In a centred
    // projection, x at 0.5 gives -1 / p[0][0] + 1 / p[0][0] = 0, and the edges give plus and minus
    // 1 / p[0][0].
    EXPECT_EQ(shape->m_material->GetVector("_ProjInfo"),
              Vec4(-2 / p[0][0], -2 / p[1][1], (1 - p[0][2]) / p[0][0], (1 + p[1][2]) / p[1][1]));
    EXPECT_EQ(shape->m_material->GetVector("_VTParams"), Vec4(0, 0, 1, 1));
    EXPECT_TRUE(shape->m_material->IsKeywordEnabled("_KEYWORDVTSHAPE_SPHERE"));

    // This node has no renderer, so the shape finds no material and must get through the frame
    // without one.
    const Handle<VolumeTransparentObjectCube> bare = Node::Create()->AddComponent<VolumeTransparentObjectCube>();
    Frame();
    EXPECT_FALSE(bare->m_material);
}

} // namespace
