// One frame of the blend-shape animator on the sample head (rest copy, every weighted expression, skinning) against
// the engine's own skinning of the same mesh with the same shape weights, turn by turn, each to the end of its GPU
// work. "ours/engine" should stay at or below 3. Needs the target "sample": the head is the one that "avatar-1" wears,
// with her bones, and the expressions are the package's.

#include "avatar/AvatarEx.h"
#include "avatar/blendshape/BlendShapeAnimator.h"
#include "avatar/blendshape/BlendShapeAssets.h"
#include "bench/SampleFolder.h"
#include "bench/Stopwatch.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/graphics/gl/MeshBuffers.h"
#include "engine/scene/Node.h"
#include "tools/scene/SampleScene.h"
#include "wardrobe/ECAvatarManager.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace {

Json SampleShapes() {
    const std::filesystem::path path = SampleFolder() / "package/resources/BlendShapes/head_shapes.json";
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("build the target sample: " + path.string() + " is missing");
    return Json::parse(in);
}

/// The sample server's data, with room for the module's own files.
struct Scratch : SampleScratch {
    Scratch() : SampleScratch(SampleFolder() / "server", "blend-shape-bench") {}
};

/// "avatar-1" on screen, whose head the animator and the engine pose.
class HeadScene : private Scratch, public SampleScene {
public:
    HeadScene() : SampleScene({.package = SampleFolder() / "package", .serverData = server(), .moduleData = data()}) {}
};

void BlendShapeFrame(benchmark::State& state) {
    HeadScene scene;
    scene.Frame();
    engine::GraphicsDevice::Finish();
    const Handle<AvatarEx> avatar = ECAvatarManager::mainAvatar();
    const Handle<engine::SkinnedMeshRenderer> head =
        avatar ? avatar->GetAvatarPartMeshRenderer(AvatarPartType::Head) : Handle<engine::SkinnedMeshRenderer>();
    if (!head || !head->sharedMesh())
        throw std::runtime_error("avatar-1 shows no head");
    const engine::Mesh& worn = *head->sharedMesh();
    const Owned<BlendShapeSetMeshData> shapes = BlendShapeAssets::ReadMeshData(SampleShapes());
    const int n = shapes->meshVertexCount;
    if (n != worn.vertexCount())
        throw std::runtime_error("the expressions are not for the sample head");

    // The engine's side: the same head with the expressions as its own blend shapes.
    const Owned<engine::Mesh> mesh = engine::Create<engine::Mesh>();
    mesh->setVertices(worn.vertices());
    mesh->setNormals(worn.normals());
    mesh->setTangents(worn.tangents());
    mesh->setBoneWeights(worn.boneWeights());
    mesh->setBindPoses(worn.bindPoses());
    for (int sub = 0; sub < worn.subMeshCount(); ++sub)
        mesh->SetTriangles(worn.GetTriangles(sub), sub);
    for (engine::BlendShape& shape : BlendShapeAssets::DenseShapes(*shapes, n))
        mesh->AddBlendShape(std::move(shape));

    const Handle<Node> root = Node::Create("BlendShapeBench");
    const auto renderer = [&](const char* name, const Handle<engine::Mesh>& shared) {
        const Handle<engine::SkinnedMeshRenderer> r =
            Node::Create(name, root)->AddComponent<engine::SkinnedMeshRenderer>();
        r->setSharedMesh(shared);
        r->setBones(head->bones());
        return r;
    };
    const Handle<engine::SkinnedMeshRenderer> engineSkin = renderer("EngineSkin", mesh);
    const Handle<BlendShapeAnimator> animator = root->AddComponent<BlendShapeAnimator>();
    animator->shapeSetMeshDatas = {shapes};
    animator->skinnedMeshRenderer = renderer("AnimatedSkin", head->sharedMesh());
    animator->Initialize(true);
    // The head's bone that moves the most of it, which each frame moves a little.
    const std::vector<Handle<Node>>& bones = head->bones();
    if (bones.empty())
        throw std::runtime_error("the sample head has no bones");
    const Handle<Node> moved = bones[0];
    const Vec3 rest = moved->localPosition();

    const int shapeCount = int(shapes->blendShapes.size());
    double ours = 0;
    double baseline = 0;
    float sway = 0;
    for ([[maybe_unused]] const auto iteration : state) {
        // Every frame has new weights and a moved bone, so both sides do all their work.
        sway = sway > 0.2f ? 0 : sway + 0.01f;
        moved->setLocalPosition(rest + Vec3(sway * 0.01f, 0, 0));
        ours += ProcessorSecondsOf([&] {
            for (int s = 0; s < shapeCount; ++s)
                animator->SetBlendShapeWeight(shapes->blendShapes[s].shapeName, 0.5f + sway);
            animator->ComputeFrame();
            engine::GraphicsDevice::Finish();
            return true;
        });
        baseline += ProcessorSecondsOf([&] {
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
    state.counters["bones"] = static_cast<double>(bones.size());
    moved->setLocalPosition(rest);
}
BENCHMARK(BlendShapeFrame)->Unit(benchmark::kMicrosecond);

} // namespace
