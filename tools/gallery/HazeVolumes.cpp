#include "render/CustomLightGPassGenerator.h"
#include "render/MainSceneRTCamera.h"
#include "render/VolumeTransparency.h"
#include "tools/gallery/Gallery.h"

namespace Gallery {

namespace {

template <class Shape>
void AddHaze(const Handle<engine::Mesh>& mesh, const Color& color, const Vec3& position, float size,
             const Vec4& curve) {
    const Handle<engine::Material> haze = test::MakeMaterial("Corvanta/VolumeShape");
    haze->SetColor("_Color", color);
    const Handle<engine::MeshRenderer> shown = test::Show(mesh, haze, position, Vec3(size));
    shown->node()->setLayer(VolumeTransparentController::kVolumeLayer);
    const Handle<Shape> shape = shown->node()->AddComponent<Shape>();
    shape->m_alpha_curve_param0 = curve.x;
    shape->m_alpha_curve_param1 = curve.y;
    shape->m_alpha_curve_param2 = curve.z;
    shape->m_alpha_exponent = curve.w;
}

} // namespace

/// A ball of warm haze that a post stands in, and a box of cool haze round a cube, before a wall. The G pass's depth
/// cuts the haze where the shapes stand in it.
void HazeVolumes(Stage& stage, bool with) {
    test::Show(test::MakeCube(), Lit({0.7f, 0.7f, 0.68f, 1}), {0, 0.8f, 1.5f}, {4, 1.6f, 0.2f});
    test::Show(test::MakeCube(), Lit({0.75f, 0.3f, 0.2f, 1}), {-0.55f, 0.4f, 0}, {0.12f, 0.8f, 0.12f});
    test::Show(test::MakeCube(), Lit({0.2f, 0.4f, 0.75f, 1}), {0.6f, 0.2f, 0}, Vec3(0.3f));
    stage.AddToLightRoot<CustomLightGPassGenerator>();
    stage.LookFrom({0.2f, 1.1f, -2.6f}, {0, 0.45f, 0});
    if (!with)
        return;
    MainSceneRTCamera::instance()->node()->AddComponent<VolumeTransparentController>();
    MainSceneRTCamera::Shutdown();
    MainSceneRTCamera::Initialize();
    AddHaze<VolumeTransparentObjectSphere>(test::MakeSphere(), {1, 0.75f, 0.45f, 2.5f}, {-0.55f, 0.45f, 0}, 0.8f,
                                           {0, 0, 1, 1});
    AddHaze<VolumeTransparentObjectCube>(test::MakeCube(), {0.55f, 0.75f, 1, 1.5f}, {0.6f, 0.3f, 0}, 0.6f,
                                         {0.2f, 0.8f, 0, 1});
}

} // namespace Gallery
