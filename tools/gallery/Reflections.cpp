/*
 * Builds three scenes about light that one surface passes on to another: two that share a glossy
 * floor with shapes on it, and one with a wall beside strong colours. Each builder places its
 * shapes and the camera first, the same way for both pictures, and adds the generator under the
 * light root only when the effect is on. Screen-space reflections also need a component on the
 * stage's camera, which lays them over the finished frame.
 */
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Renderer.h"
#include "render/CustomLightGIRuntimeLPVGenerator.h"
#include "render/CustomLightGPassGenerator.h"
#include "render/CustomLightScreenFakeReflectionGenerator.h"
#include "render/CustomLightScreenSpaceReflectionGenerator.h"
#include "render/PlatformRenderDriver.h"
#include "tools/gallery/Gallery.h"

namespace Gallery {

namespace {

/// Lays screen-space reflections over each frame that the driver has presented, and presents it again.
class ReflectionsOverFrame : public engine::Component, public engine::CameraHooks {
    void OnRenderImage(Handle<engine::RenderTexture> /*source*/,
                       Handle<engine::RenderTexture> /*destination*/) override {
        // Both arguments go unused: the frame to work on is the driver's own final texture, not
        // what the hook is handed.
        const Handle<engine::RenderTexture>& frame = PlatformRenderDriver::instance()->externalFinalRT();
        // The texture is drawn to the screen again only when reflections were laid over it.
        // Otherwise the frame that was presented before stays as it is.
        if (CustomLightScreenSpaceReflectionGenerator::LayOver(frame))
            engine::Graphics::Blit(frame, nullptr);
    }
};

/// Two shapes standing on a floor that reflects.
void ShapesOnAGlossyFloor(Stage& stage) {
    // Changes the material that the floor already has, so the stage must have made its floor
    // before this runs.
    const Handle<engine::Material> floor = stage.floor()->GetComponent<engine::MeshRenderer>()->sharedMaterial();
    floor->SetFloat("_Roughness", 0.1f);
    floor->SetFloat("_Metallic", 0.5f);
    floor->SetColor("_Color", {0.3f, 0.3f, 0.32f, 1});
    test::Show(test::MakeSphere(), Lit({0.85f, 0.35f, 0.2f, 1}), {-0.45f, 0.4f, 0}, Vec3(0.8f));
    const Handle<Node> cube =
        test::Show(test::MakeCube(), Lit({0.25f, 0.5f, 0.85f, 1}), {0.5f, 0.3f, 0.2f}, Vec3(0.6f))->node();
    cube->setLocalEulerAngles({0, 30, 0});
    stage.LookFrom({0.3f, 0.9f, -2.6f}, {0, 0.2f, 0});
}

} // namespace

void Mirror(Stage& stage, bool with) {
    ShapesOnAGlossyFloor(stage);
    if (with)
        stage.AddToLightRoot<CustomLightScreenFakeReflectionGenerator>(
            [](auto& mirror) { mirror.m_white_background = false; });
}

void ScreenSpaceReflection(Stage& stage, bool with) {
    ShapesOnAGlossyFloor(stage);
    // Added with and without the effect, so that the two pictures differ by the reflections alone.
    stage.AddToLightRoot<CustomLightGPassGenerator>();
    if (!with)
        return;
    stage.AddToLightRoot<CustomLightScreenSpaceReflectionGenerator>();
    stage.camera()->node()->AddComponent<ReflectionsOverFrame>();
}

/// A white wall behind a red carpet and a green block, under the key light: the carpet and the block tint the wall.
void BouncedLight(Stage& stage, bool with) {
    test::Show(test::MakeQuad(), Lit({0.9f, 0.9f, 0.88f, 1}), {0, 0.7f, 0.6f}, Vec3(3, 1.4f, 1));
    // Raised by 0.002 so that it does not lie in the same plane as the floor at height 0, where
    // the two would fight for the same depth.
    const Handle<Node> carpet =
        test::Show(test::MakeQuad(), Lit({0.9f, 0.06f, 0.04f, 1}), {-0.5f, 0.002f, 0.1f}, Vec3(1.2f, 1, 1))->node();
    carpet->setLocalEulerAngles({90, 0, 0});
    test::Show(test::MakeCube(), Lit({0.1f, 0.8f, 0.1f, 1}), {0.75f, 0.3f, 0.35f}, Vec3(0.5f));
    stage.LookFrom({0.1f, 1.1f, -2}, {0.1f, 0.4f, 0.4f});
    // The settings go in through the callback because it runs before the component wakes.
    if (with)
        stage.AddToLightRoot<CustomLightGIRuntimeLPVGenerator>([](auto& bounce) {
            bounce.m_RSM_resolution_selected = EGIRSMR_512_512;
            bounce.m_LPV_resolution_selected = EGILPVR_32_32_32;
            bounce.m_LPV_propagation_times = 4;
            bounce.m_camera_orthographic_size = 1.5f;
            bounce.m_camera_target_offset = Vec3(0, 0.4f, 0);
            bounce.m_camera_distance = 3;
        });
}

} // namespace Gallery
