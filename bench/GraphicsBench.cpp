// What the engine's own machinery adds to one plain textured draw at 720 x 1280. Compare the rows of one run.

#include "engine/frame/Engine.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/scene/Node.h"

#include <benchmark/benchmark.h>

namespace {

using namespace engine;

constexpr std::string_view kTexturedShader = R"(@shader "Bench/Textured"
@property _MainTex grey
VARYING vec2 v_Uv;
@vertex
void main() {
    v_Uv = a_Uv0;
    gl_Position = u_ViewProjection * (u_Model * vec4(a_Position, 1.0));
}
@fragment
uniform sampler2D _MainTex;
out vec4 o_Color;
void main() { o_Color = texture(_MainTex, v_Uv); }
)";

// Differs from the textured shader only in having no UV to pass on and no texture to read, so the
// rows PlainDraw and FlatDraw differ by that work.
constexpr std::string_view kFlatShader = R"(@shader "Bench/FlatColour"
@vertex
void main() { gl_Position = u_ViewProjection * (u_Model * vec4(a_Position, 1.0)); }
@fragment
out vec4 o_Color;
void main() { o_Color = vec4(0.6, 0.5, 0.4, 1.0); }
)";

/// About 40,000 triangles over a third of the view, like an avatar.
Handle<Mesh> MakeSheet() {
    // 100 x 200 points make 99 x 199 cells of two triangles each, 39,402 in all.
    constexpr int kColumns = 100;
    constexpr int kRows = 200;
    std::vector<Vec3> vertices;
    std::vector<Vec2> uvs;
    std::vector<BoneWeight> weights;
    std::vector<std::int32_t> indices;
    for (int i = 0; i < kColumns * kRows; ++i) {
        const int row = i / kColumns;
        const Vec2 uv = Vec2(i % kColumns, row) / Vec2(kColumns, kRows);
        // The sheet is about 0.45 by 1.7 in a view that is 2 high and 2 * 720 / 1280 = 1.125 wide:
        // 0.765 of 2.25, or 0.34.
        vertices.emplace_back((uv - 0.5f) * Vec2(0.45f, 1.7f), 1);
        uvs.push_back(uv);
        // The first row follows bone 0 alone, and each later row leans more on bone 1: at uv.y =
        // 0.25 the weights are 0.75 and 0.25.
        weights.push_back({{0, 1}, {1 - uv.y, uv.y}});
        if (row > 0 && i % kColumns > 0)
            indices.insert(indices.end(), {i - kColumns - 1, i - 1, i, i - kColumns - 1, i, i - kColumns});
    }
    const Handle<Mesh> mesh = Create<Mesh>();
    mesh->setVertices(vertices);
    mesh->setUv(0, uvs);
    mesh->SetTriangles(indices);
    mesh->RecalculateNormals();
    mesh->setBoneWeights(weights);
    mesh->setBindPoses({Mat4(1), Mat4(1)});
    return mesh;
}

struct Options {
    bool flat = false;
    bool posed = false;
    /// Above 0, the camera draws into a texture of so many samples, which is then copied to the screen.
    int samples = 0;
    // Needs samples above 0, because the effect is drawn on the camera's target texture and
    // without samples there is none.
    bool imageEffect = false;
};

void EngineFrame(benchmark::State& state, Options options) {
    Engine running({});
    const Handle<Node> bone = Node::Create();
    const auto renderer = Node::Create()->AddComponent<SkinnedMeshRenderer>();
    renderer->setSharedMesh(MakeSheet());
    renderer->setSharedMaterial(Create<Material>(Shader::FromSource(options.flat ? kFlatShader : kTexturedShader)));
    // The order must match the indices in the sheet's weights: the renderer's own node is bone 0,
    // and the node that moves is bone 1.
    renderer->setBones({renderer->node(), bone});
    const auto camera = Node::Create()->AddComponent<Camera>();
    camera->setOrthographic(true);
    camera->setOrthographicSize(1);
    if (options.samples > 0)
        camera->setTargetTexture(Create<RenderTexture>(RenderTextureDesc{
            .width = Screen::width(), .height = Screen::height(), .depthBits = 24, .samples = options.samples}));
    const Handle<RenderTexture> target = camera->targetTexture();
    const auto effect = Create<Material>(Shader::Find("Engine/Copy"));

    const auto frame = [&] {
        // Flips each coordinate between 0 and 0.001, so that no two frames in a row have the same
        // pose and the skinning cannot be reused.
        if (options.posed)
            bone->setLocalPosition(0.001f - bone->localPosition());
        running.Frame(1.0f / 60);
        if (options.imageEffect)
            Graphics::Blit(target, target, effect);
        if (target)
            Graphics::Blit(target, nullptr);
        // Without this wait the frame would end with draws still queued, and their cost would fall
        // outside it.
        GraphicsDevice::Finish();
    };
    // One frame ahead of the loop keeps the work of first use out of the timing.
    frame();
    for ([[maybe_unused]] auto iteration : state)
        frame();
}

BENCHMARK_CAPTURE(EngineFrame, PlainDraw, Options{})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EngineFrame, FlatDraw, Options{.flat = true})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EngineFrame, Skinned, Options{.posed = true})->UseRealTime()->Unit(benchmark::kMillisecond);
// One sample means no multisampling, so this row against PlainDraw shows the cost of the texture
// and the final copy, and FourSamples against this row shows the cost of multisampling.
BENCHMARK_CAPTURE(EngineFrame, ThroughTexture, Options{.samples = 1})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EngineFrame, WithImageEffect, Options{.samples = 1, .imageEffect = true})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EngineFrame, FourSamples, Options{.samples = 4})->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
