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
    camera->CopyFrom(view);
    camera->setEnabled(false);
    camera->setTargetTexture(nullptr);
    camera->setClearFlags(engine::CameraClearFlags::SolidColor);
    camera->setCullingMask(1);
    camera->SetReplacementShader(engine::Shader::FromSource(look == PlainLook::Flat ? kFlatShader : kTexturedShader),
                                 "");
    return camera;
}

glm::dvec2 DrawingSeconds(const Action& draw) {
    const auto finished = [&] {
        draw();
        engine::GraphicsDevice::Finish();
        return 0;
    };
    double processor = 0;
    const double wall = SecondsOf([&] { return processor = ProcessorSecondsOf(finished); });
    return {wall, processor};
}

std::int64_t DrawCallsOf(const Action& draw) {
    const std::uint64_t before = engine::GraphicsDevice::counters().draws;
    draw();
    return static_cast<std::int64_t>(engine::GraphicsDevice::counters().draws - before);
}
