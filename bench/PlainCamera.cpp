/*
 * Renders a scene with a stripped-down camera and measures what a draw costs. The camera takes its
 * view from an existing one and its shader from one of two sources held here. Renderers on its
 * layer that don't belong to the figure are collected beforehand, then switched off around each
 * render and on again after it. The measuring functions accept any draw: one times it until the
 * GPU has finished, the other takes the difference of the device's draw counter.
 */
#include "bench/PlainCamera.h"

#include "bench/Stopwatch.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/graphics/Shader.h"
#include "engine/scene/Node.h"

namespace {

constexpr std::string_view kTexturedShader = R"(@shader "Bench/Plain"
#include "lighting/coverage.glsl"
#include "lighting/mesh_vertex.glsl"
@vertex
void main() { gl_Position = clipPosition(meshVertex()); passUv(); }
@fragment
out vec4 o_Color;
void main() { o_Color = texture(_MainTex, v_Uv); }
)";

// The least that a draw of the avatar's triangles can do: place each vertex, test depth and write a constant.
constexpr std::string_view kFlatShader = R"(@shader "Bench/Flat"
#include "lighting/mesh_vertex.glsl"
@vertex
void main() { gl_Position = clipPosition(meshVertex()); }
@fragment
out vec4 o_Color;
void main() { o_Color = vec4(0.6, 0.5, 0.4, 1.0); }
)";

} // namespace

Handle<engine::Camera> AddPlainCamera(const engine::Camera& view, PlainLook look) {
    const auto camera = Node::Create(look == PlainLook::Flat ? "Flat" : "Plain")->AddComponent<engine::Camera>();
    // The overrides follow the copy, so that nothing it brings over from `view` can replace them.
    camera->CopyFrom(view);
    camera->setEnabled(false);
    camera->setTargetTexture(nullptr);
    camera->setClearFlags(engine::CameraClearFlags::SolidColor);
    camera->setCullingMask(1);
    camera->SetReplacementShader(engine::Shader::FromSource(look == PlainLook::Flat ? kFlatShader : kTexturedShader),
                                 "");
    return camera;
}

std::vector<Handle<engine::Renderer>> SceneryBeside(const engine::Camera& camera, const Handle<Node>& figure) {
    std::vector<Handle<engine::Renderer>> scenery;
    for (const Handle<Node>& root : Node::roots()) {
        for (const Handle<engine::Renderer>& renderer : root->GetComponentsInChildren<engine::Renderer>()) {
            // Climbs towards the root and stops at the figure or past the top. A null `node`
            // therefore means that the figure is no ancestor; a renderer on the figure itself
            // stops at once and is left out.
            const Node* node = renderer->node().get();
            while (node && node != figure.get())
                node = node->parent().get();
            // The shift binds before the `&`: with a mask of 1, layer 0 gives 1 and passes, while
            // layer 3 gives 8 and fails. Renderers that are off must stay out of the list, since
            // RenderWithout switches on everything in it.
            if (!node && renderer->isActiveAndEnabled() && (camera.cullingMask() & 1 << renderer->node()->layer()))
                scenery.push_back(renderer);
        }
    }
    return scenery;
}

void RenderWithout(engine::Camera& camera, std::span<const Handle<engine::Renderer>> scenery) {
    // The destructor restores the renderers even when Render throws. It enables them without
    // recalling their earlier state, so the list may hold only renderers that were enabled.
    struct Hidden {
        std::span<const Handle<engine::Renderer>> renderers;
        explicit Hidden(std::span<const Handle<engine::Renderer>> hidden) : renderers(hidden) {
            for (const Handle<engine::Renderer>& renderer : renderers)
                renderer->setEnabled(false);
        }
        Hidden(const Hidden&) = delete;
        Hidden& operator=(const Hidden&) = delete;
        ~Hidden() {
            for (const Handle<engine::Renderer>& renderer : renderers)
                renderer->setEnabled(true);
        }
    } hidden(scenery);
    camera.Render();
}

glm::dvec2 DrawingSeconds(const Action& draw) {
    const auto finished = [&] {
        draw();
        // Without this wait the times could end at the submission of the commands, before the GPU
        // has carried them out.
        engine::GraphicsDevice::Finish();
        return 0;
    };
    double processor = 0;
    const double wall = SecondsOf([&] { return processor = ProcessorSecondsOf(finished); });
    return {wall, processor};
}

std::int64_t DrawCallsOf(const Action& draw) {
    // The counter runs on across draws, so only the difference counts; draws made by other code in
    // between would be included.
    const std::uint64_t before = engine::GraphicsDevice::counters().draws;
    draw();
    return static_cast<std::int64_t>(engine::GraphicsDevice::counters().draws - before);
}
