// One frame of the blend-shape animator on the sample head's expressions (rest copy, every weighted shape, skinning)
// against the engine's own skinning of the same mesh with the same shape weights, turn by turn, each to the end of its
// GPU work. "ours/engine" should stay at or below 3. Needs the target "sample"; without it, shapes of the same make
// are built here, and "sample" reads 0.

#include "avatar/blendshape/BlendShapeAnimator.h"
#include "avatar/blendshape/BlendShapeAssets.h"
#include "bench/Stopwatch.h"
#include "engine/frame/Engine.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/graphics/gl/MeshBuffers.h"
#include "engine/scene/Node.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

std::optional<Json> SampleShapes() {
    const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    for (const char* sample : {"../sample", "../../sample"}) {
        std::ifstream in(bin / sample / "package/resources/BlendShapes/head_shapes.json");
        if (in)
            return Json::parse(in);
    }
    return std::nullopt;
}

/// Eight shapes of 2,000 vertices each on a mesh of 12,000.
Json MadeShapes() {
    constexpr int kVertices = 12000;
    Json shapes = Json::array(), indices = Json::array(), positions = Json::array();
    for (int s = 0; s < 8; ++s) {
        shapes.push_back({{"name", "shape" + std::to_string(s)}, {"start", s * 2000}, {"count", 2000}});
        for (int k = 0; k < 2000; ++k) {
            indices.push_back((s * 1500 + k) % kVertices);
            positions.insert(positions.end(), {0.001f, 0.002f, 0.0f});
        }
    }
    return {{"meshVertexCount", kVertices}, {"shapes", shapes}, {"indices", indices}, {"positions", positions}};
}

void BlendShapeFrame(benchmark::State& state) {
    engine::Engine running({});
    engine::GraphicsDevice::Finish();
    const std::optional<Json> sample = SampleShapes();
    const Owned<BlendShapeSetMeshData> shapes = BlendShapeAssets::ReadMeshData(sample ? *sample : MadeShapes());
    const int n = shapes->meshVertexCount;

    // A head-sized grid of vertices, each on up to four of four bones.
    const Handle<Node> root = Node::Create("Head");
    std::vector<Handle<Node>> bones;
    for (int b = 0; b < 4; ++b)
        bones.push_back(Node::Create("Bone" + std::to_string(b), root));
    const Owned<engine::Mesh> mesh = engine::Create<engine::Mesh>();
    std::vector<Vec3> vertices(n);
    std::vector<engine::BoneWeight> weights(n);
    for (int v = 0; v < n; ++v) {
        const int row = v / 110;
        vertices[v] = Vec3(float(v % 110) * 0.002f, float(row) * 0.002f, 0);
        weights[v] = {{v % 4, (v + 1) % 4, 0, 0}, {0.7f, 0.3f, 0, 0}};
    }
    mesh->setVertices(vertices);
    mesh->setNormals(std::vector<Vec3>(n, Vec3(0, 0, 1)));
    mesh->setTangents(std::vector<Vec4>(n, Vec4(1, 0, 0, 1)));
    mesh->setBoneWeights(weights);
    mesh->setBindPoses(std::vector<Mat4>(4, Mat4(1)));
    std::vector<std::int32_t> triangles;
    for (int v = 0; v + 111 < n; v += 2)
        triangles.insert(triangles.end(), {v, v + 1, v + 110});
    mesh->SetTriangles(triangles);
    for (engine::BlendShape& shape : BlendShapeAssets::DenseShapes(*shapes, n))
        mesh->AddBlendShape(std::move(shape));

    const auto renderer = [&](const char* name) {
        const Handle<engine::SkinnedMeshRenderer> r =
            Node::Create(name, root)->AddComponent<engine::SkinnedMeshRenderer>();
        r->setSharedMesh(mesh);
        r->setBones(bones);
        return r;
    };
    const Handle<engine::SkinnedMeshRenderer> engineSkin = renderer("EngineSkin");
    const Handle<BlendShapeAnimator> animator = root->AddComponent<BlendShapeAnimator>();
    animator->shapeSetMeshDatas = {shapes};
    animator->skinnedMeshRenderer = renderer("AnimatedSkin");
    animator->Initialize(true);

    const int shapeCount = int(shapes->blendShapes.size());
    double ours = 0;
    double baseline = 0;
    float sway = 0;
    for ([[maybe_unused]] const auto iteration : state) {
        // Every frame has new weights and a moved bone, so both sides do all their work.
        sway = sway > 0.2f ? 0 : sway + 0.01f;
        bones[1]->setLocalPosition(Vec3(sway * 0.01f, 0, 0));
        ours += SecondsOf([&] {
            for (int s = 0; s < shapeCount; ++s)
                animator->SetBlendShapeWeight(shapes->blendShapes[s].shapeName, 0.5f + sway);
            animator->ComputeFrame();
            engine::GraphicsDevice::Finish();
            return true;
        });
        baseline += SecondsOf([&] {
            for (int s = 0; s < shapeCount; ++s)
                engineSkin->SetBlendShapeWeight(s, 50 + 100 * sway);
            engineSkin->PrepareGeometry();
            engine::GraphicsDevice::Finish();
            return true;
        });
    }
    state.counters["ours/engine"] = ours / baseline;
    state.counters["vertices"] = n;
    state.counters["shapes"] = shapeCount;
    state.counters["sample"] = sample ? 1 : 0;
}
BENCHMARK(BlendShapeFrame)->Unit(benchmark::kMicrosecond);

} // namespace
