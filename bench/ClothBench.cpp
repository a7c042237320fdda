// One frame of a deformed garment (its bones gathered, its clips posed by tessil and written into the vertex textures)
// against the engine's skinning of a mesh of as many vertices, turn by turn, each to the end of its GPU work. The
// engine's frame around both is the same. "ours/skinning" should stay at or below 2, and "allocations" at 0.

#include "avatar/animation/VNAnimationClip.h"
#include "avatar/animation/VNAnimator.h"
#include "bench/Stopwatch.h"
#include "document/entities/AvatarClothAnimationSetDataEntity.h"
#include "document/entities/AvatarClothesDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/SkeletonDataEntity.h"
#include "engine/base/NameHash.h"
#include "engine/frame/Engine.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/graphics/gl/MeshBuffers.h"
#include "engine/scene/Node.h"
#include "tests/support/Allocations.h"
#include "wardrobe/AvatarCloth.h"

namespace {

// A knee-length skirt's worth: 60 around by 40 down.
constexpr int kAround = 60;
constexpr int kDown = 40;
constexpr int kVertices = kAround * kDown;
constexpr float kStep = 1.0f / 60;

ADE::MeshDataEntity::Contents Skirt(std::int32_t hips, std::int32_t knee) {
    ADE::MeshDataEntity::Contents contents{.trianglesGroup = {{}}, .skin = {.boneNames = {hips, knee}}};
    contents.skin.bindPoses = {Mat4(1), Mat4(1)};
    for (int row = 0; row < kDown; ++row) {
        const float down = static_cast<float>(row) / (kDown - 1);
        for (int column = 0; column < kAround; ++column) {
            const float angle = glm::two_pi<float>() * static_cast<float>(column) / kAround;
            const Vec3 out(std::cos(angle), 0, std::sin(angle));
            contents.channels.vertices.push_back(out * (0.18f + 0.12f * down) + Vec3(0, 1 - 0.5f * down, 0));
            contents.channels.normals.push_back(out);
            contents.channels.tangents.emplace_back(-out.z, 0, out.x, 1);
            contents.skin.boneWeights.push_back({.boneIndex1 = 1, .weight0 = 1 - down, .weight1 = down});
            if (row > 0) {
                const int v = row * kAround + column;
                const int next = row * kAround + (column + 1) % kAround;
                contents.trianglesGroup[0].insert(contents.trianglesGroup[0].end(),
                                                  {v - kAround, v, next - kAround, next - kAround, v, next});
            }
        }
    }
    return contents;
}

class Scene {
public:
    Scene() {
        // tessil draws in the engine's context, which the engine makes when it first needs it.
        engine::GraphicsDevice::Finish();
        const Handle<Node> root = Node::Create("Root", m_holder);
        const Handle<Node> hips = Node::Create("Hips", root);
        m_knee = Node::Create("Knee", hips);
        const BoneMap bones = {
            {engine::NameHash("Root"), root}, {engine::NameHash("Hips"), hips}, {engine::NameHash("Knee"), m_knee}};

        const auto mesh = MakeRef<ADE::MeshDataEntity>();
        mesh->Assign(Skirt(engine::NameHash("Hips"), engine::NameHash("Knee")));
        const auto clips = MakeRef<ADE::AvatarClothAnimationSetDataEntity>();
        std::vector<Vec3> frames;
        for (int frame = 0; frame < 30; ++frame) {
            for (int v = 0; v < kVertices; ++v)
                frames.emplace_back(0.05f * std::sin(0.2f * static_cast<float>(frame + v % kAround)), 0, 0);
        }
        clips->AddClip("idle", kVertices, frames);
        const auto garment = MakeRef<ADE::AvatarClothesDataEntity>();
        garment->setMeshData(mesh);
        garment->setClothAnimSet(clips);

        PlayIdle();
        m_cloth = m_holder->AddComponent<AModules::AvatarCloth>();
        m_cloth->Initialize(MakeRef<AvatarClothesData>(garment), m_holder, bones, {});
        if (!m_cloth->initialized())
            throw std::runtime_error("The garment was not deformed.");

        m_skinned = Node::Create("Skinned")->AddComponent<engine::SkinnedMeshRenderer>();
        m_skinnedMesh = engine::Create<engine::Mesh>();
        mesh->SetToEngineStaticMesh(m_skinnedMesh);
        m_skinnedMesh->setBoneWeights(ADE::MeshDataEntity::AvatarBoneWeight::Convert(mesh->boneWeights().vector()));
        m_skinnedMesh->setBindPoses({Mat4(1), Mat4(1)});
        m_skinned->setSharedMesh(m_skinnedMesh);
        m_skinned->setBones({hips, m_knee});
        Ours();
        Skinning();
    }

    /// The garment's own frame: the engine runs its late update.
    bool Ours() {
        Sway();
        m_engine.Frame(kStep);
        engine::GraphicsDevice::Finish();
        return true;
    }

    /// The same frame without the garment, and the engine's skinning of its mesh.
    bool Skinning() {
        m_cloth->setEnabled(false);
        Sway();
        m_engine.Frame(kStep);
        m_skinned->PrepareGeometry();
        engine::GraphicsDevice::Finish();
        m_cloth->setEnabled(true);
        return true;
    }

private:
    void PlayIdle() {
        m_clip->length = 1;
        m_clip->isLooping = true;
        m_clip->setInitPose(MakeRef<ADE::SkeletonDataEntity>());
        m_clip->initPose()->CopySkeleton(m_holder->Find("Root"));
        const Handle<VNAnimator> animator = m_holder->AddComponent<VNAnimator>();
        animator->rootBone = m_holder->Find("Root");
        animator->setSkeletonData(m_clip->initPose());
        animator->setRuntimeAnimatorController(std::make_shared<VNRuntimeAnimatorController>());
        animator->GetLayer(0)->stateMachine->AddState(
            std::make_shared<VNAnimatorState>(VNAnimatorState{m_clip.shared(), "idle"}));
        animator->Play("idle", 0, 0, 0);
    }

    /// Moves the knee somewhere new, so that neither rival can reuse its last result.
    void Sway() {
        m_sway = m_sway > 0.01f ? 0 : m_sway + 1e-5f;
        m_knee->setLocalPosition(Vec3(m_sway, -0.5f, 0));
    }

    engine::Engine m_engine{{}};
    Handle<Node> m_holder = Node::Create("Holder");
    Handle<Node> m_knee;
    float m_sway = 0;
    Ref<VNAnimationClip> m_clip = MakeRef<VNAnimationClip>();
    Handle<AModules::AvatarCloth> m_cloth;
    Handle<engine::SkinnedMeshRenderer> m_skinned;
    Owned<engine::Mesh> m_skinnedMesh;
};

void GarmentFrame(benchmark::State& state) {
    Scene scene;
    double ours = 0;
    double baseline = 0;
    std::size_t allocations = 0;
    std::size_t frameAllocations = 0;
    for ([[maybe_unused]] const auto iteration : state) {
        std::size_t before = test::Allocations::Count();
        ours += SecondsOf([&] { return scene.Ours(); });
        allocations += test::Allocations::Count() - before;
        before = test::Allocations::Count();
        baseline += SecondsOf([&] { return scene.Skinning(); });
        frameAllocations += test::Allocations::Count() - before;
    }
    state.counters["ours/skinning"] = ours / baseline;
    // The engine's frame around both allocates alike; what the garment adds to it is the difference.
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["skinningAllocations"] = static_cast<double>(frameAllocations);
}
BENCHMARK(GarmentFrame)->Unit(benchmark::kMicrosecond);

} // namespace
