#pragma once

#include "engine/graphics/Shader.h"
#include "render/CustomLight.h"
#include "render/CustomLightManager.h"
#include "render/MainSceneRTCamera.h"
#include "render/PlatformRenderDriver.h"
#include "tests/support/GraphicsTest.h"

namespace test {

/// The pipeline around an empty scene: a driver that looks along +z from (0, 0, -3) at a black background, the main
/// scene step and a light manager.
class RenderTest : public GraphicsTest {
protected:
    RenderTest();

    /// A component on a node of its own under the light root, set up before it wakes.
    template <class T>
    Handle<T> Add(const std::function<void(T&)>& setUp = {}) {
        return AddUnder<T>(lightRoot, setUp);
    }

    /// A white light at `position` that shines at the origin and, where it has a choice, does not dim with distance.
    template <class T>
    Handle<T> AddLight(const Vec3& position, const std::function<void(T&)>& setUp = {}) {
        return Add<T>([&](T& light) {
            light.node()->setPosition(position);
            light.node()->LookAt(Vec3(0));
            if constexpr (std::same_as<T, CustomLightSpot>)
                light.m_color_center = light.m_color_inner = light.m_color_outer = Color(1);
            else
                light.m_color = Color(1);
            if constexpr (std::derived_from<T, CustomLightFalloff>)
                static_cast<CustomLightFalloff&>(light) = {1, 0, 0, 100};
            if (setUp)
                setUp(light);
        });
    }

    void LookFrom(const Vec3& eye, const Vec3& target = Vec3(0)) const;
    /// Runs a frame and reads the screen.
    Picture Draw();
    /// The pixel that shows a point of the world.
    Color Seen(const Picture& picture, const Vec3& point) const;
    /// The same as linear light.
    Vec3 LightAt(const Picture& picture, const Vec3& point) const;

    static Handle<engine::Material> Lit(const Color& color = Color(1), float roughness = 1, float metallic = 0);
    /// A material that shows this colour, with its alpha, under any light.
    static Handle<engine::Material> Glowing(const Color& color, std::string_view shader = "Corvanta/DefaultShader");
    static Handle<Node> ShowFloor(const Handle<engine::Material>& material, float size = 4);
    static engine::ShaderState& globals() { return engine::Shader::globals(); }

    Handle<engine::Camera> camera;
    Handle<PlatformRenderDriver> driver;
    Handle<Node> lightRoot;
};

} // namespace test
