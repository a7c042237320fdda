#include "bench/PlainCamera.h"

#include "bench/Stopwatch.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/graphics/Shader.h"
#include "engine/scene/Node.h"

namespace {

constexpr std::string_view kPlainShader = R"(@shader "Bench/Plain"
#include "lighting/coverage.glsl"
#include "lighting/mesh_vertex.glsl"
@vertex
void main() { gl_Position = clipPosition(meshVertex()); passUv(); }
@fragment
out vec4 o_Color;
void main() { o_Color = texture(_MainTex, v_Uv); }
)";

} // namespace

Handle<engine::Camera> AddPlainCamera(const engine::Camera& view) {
    const auto camera = Node::Create("Plain")->AddComponent<engine::Camera>();
    camera->CopyFrom(view);
    camera->setEnabled(false);
    camera->setTargetTexture(nullptr);
    camera->setClearFlags(engine::CameraClearFlags::SolidColor);
    camera->setCullingMask(1);
    camera->SetReplacementShader(engine::Shader::FromSource(kPlainShader), "");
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
