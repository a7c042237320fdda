/*
 * Builds the scene the render tests share, draws it, reads pixels back and makes simple materials.
 * The constructor prepares camera, driver, main scene step and light manager; a test then adds its
 * objects, calls Draw and hands the picture to Seen or LightAt. Those two project the point
 * through the camera as it is at that moment, so it must not move between the draw and the lookup.
 */
#include "tests/render/RenderTest.h"

#include "engine/graphics/ComputeShader.h"
#include "render/OITManager.h"
#include "render/RenderLayers.h"

#include <glm/gtc/color_space.hpp>

namespace test {

RenderTest::RenderTest() : lightRoot(Node::Create("CustomLightRoot")) {
    using namespace RenderLayers;
    camera = Node::Create("PlatformRenderDriver")->AddComponent<engine::Camera>();
    // With alpha 0 as well, a pixel that nothing covers reads as four zeros, which tests can
    // compare against.
    camera->setBackgroundColor({0, 0, 0, 0});
    camera->setCullingMask(Mask(kDefault) | Mask(kOrderIndependent) | Mask(kVolume) | Mask(kSubsurface));
    camera->setFieldOfView(40);
    camera->setNearClipPlane(0.1f);
    camera->setFarClipPlane(30);
    LookFrom({0, 0, -3});
    driver = PlatformRenderDriver::getInstance();
    MainSceneRTCamera::Initialize();
    lightRoot->AddComponent<CustomLightManager>();

    // In the module these come from the basic resource bundle.
    const Handle<OITManager> transparency = OITManager::instance();
    transparency->clearShader = engine::ComputeShader::Find("OITClear");
    transparency->earlyDepthShader = engine::Shader::Find("ZIZ/Base/OIT/EarlyDepth");
    transparency->blendColorsShader = engine::Shader::Find("ZIZ/Base/OIT/BlendColors");
}

void RenderTest::LookFrom(const Vec3& eye, const Vec3& target) const {
    camera->node()->setPosition(eye);
    camera->node()->LookAt(target);
}

Picture RenderTest::Draw() {
    Frame();
    return ReadScreen();
}

Color RenderTest::Seen(const Picture& picture, const Vec3& point) const {
    // The conversion cuts the position to whole pixels. The point should lie within the view, as
    // nothing here clamps it.
    const glm::ivec2 pixel = camera->WorldToScreenPoint(point);
    return picture.at(pixel.x, pixel.y);
}

Vec3 RenderTest::LightAt(const Picture& picture, const Vec3& point) const {
    // Screen values are sRGB encoded; made linear, they can be compared as amounts of light. The
    // alpha is dropped.
    return glm::convertSRGBToLinear(Vec3(Seen(picture, point)));
}

Handle<engine::Material> RenderTest::Lit(const Color& color, float roughness, float metallic) {
    const Handle<engine::Material> material = MakeMaterial("Corvanta/DefaultShader");
    material->SetColor("_Color", color);
    material->SetFloat("_Roughness", roughness);
    material->SetFloat("_Metallic", metallic);
    return material;
}

Handle<engine::Material> RenderTest::Glowing(const Color& color, std::string_view shader) {
    const Handle<engine::Material> material = MakeMaterial(shader);
    // The base colour is black so that the colour seen comes from the emission; only the alpha is
    // carried over.
    material->SetColor("_Color", {0, 0, 0, color.a});
    material->SetColor("_EmissionColor", color);
    return material;
}

Handle<Node> RenderTest::ShowFloor(const Handle<engine::Material>& material, float size) {
    const Handle<Node> floor = Show(MakeQuad(), material, Vec3(0), Vec3(size))->node();
    // Tips the upright quad by 90 degrees about x, so that it lies in the plane y = 0.
    floor->setLocalEulerAngles({90, 0, 0});
    return floor;
}

} // namespace test
