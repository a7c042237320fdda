#include "core/EngineHelper.h"

#include "avatar/animation/VNAnimationClip.h"
#include "avatar/animation/VNAnimator.h"
#include "core/CameraLookTarget.h"
#include "core/ComponentCollector.h"
#include "core/SceneObjectUtil.h"
#include "document/entities/MeshDataEntity.h"
#include "engine/base/NameHash.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "render/GpuImageProcessors.h"
#include "tests/support/GraphicsTest.h"

namespace test {
namespace {

using engine::Create, engine::RenderTexture, engine::RenderTextureDesc, engine::TextureFormat;
using EngineHelperTest = GraphicsTest;

constexpr Color kTeal{0, 0.5f, 0.5f, 1};

TEST_F(EngineHelperTest, OverlayQuadCoversItsRectangleFromTheTopLeft) {
    const auto material = MakeMaterial("Util/ClearWithColor");
    material->SetColor("clearColor", kTeal);
    engine::Graphics::DrawMeshNow(EngineHelper::CreateScreenOverlayMesh(0.5f, 0.25f, 0.25f, 0.25f), Mat4(1), material,
                                  0);
    const Picture screen = ReadScreen();
    EXPECT_TRUE(Near(screen.at(32, 47), kTeal));
    EXPECT_TRUE(Near(screen.at(47, 32), kTeal));
    EXPECT_EQ(std::ranges::count(screen.pixels, screen.at(32, 47)), 16 * 16);
}

TEST_F(EngineHelperTest, ClearsReachTheirTextureAndKeepTheActiveTarget) {
    const auto active = Create<RenderTexture>(RenderTextureDesc{4, 4});
    engine::Graphics::SetRenderTarget(active);
    for (const int samples : {1, 4}) {
        const auto rt =
            Create<RenderTexture>(RenderTextureDesc{.width = 4, .height = 4, .depthBits = 24, .samples = samples});
        EngineHelper::ClearRenderTextureByShader(rt, Color(1));
        EXPECT_EQ(ReadPixels(rt).center(), Color(1));
        // Leaves the colour mask closed, which must not hold up the native clear.
        EngineHelper::CopyGBufferDepthAndClearStencil(rt);
        EngineHelper::ClearRenderTexture(rt, kTeal);
        EngineHelper::CopyGBufferDepthAndClearStencil(rt);
        EXPECT_TRUE(Near(ReadPixels(rt).center(), kTeal));
    }
    const auto floats = Create<RenderTexture>(RenderTextureDesc{4, 4, 0, TextureFormat::RFloat});
    EngineHelper::ClearRFloatRenderTextureByShader(floats, -123.5f);
    EXPECT_EQ(ReadPixels(floats).center().r, -123.5f);
    EXPECT_EQ(engine::Graphics::activeTarget().colors[0], active);
}

TEST_F(EngineHelperTest, CopiedDepthHidesWhatLiesBehindIt) {
    const auto depth = Create<engine::Texture2D>(2, 1, TextureFormat::RFloat);
    depth->SetPixels(std::array{Color(0.4f), Color(0.6f)});
    engine::Shader::globals().SetTexture("_CustomGPassScreenDepth", depth);
    const auto rt = Create<RenderTexture>(RenderTextureDesc{2, 1, 24});
    EngineHelper::CopyGBufferDepthAndClearStencil(rt);
    EngineHelper::DrawScreenQuadToRenderTexture(rt,
                                                Create<engine::Material>(engine::Shader::FromSource(R"(@shader "HalfWay"
        #include "include/fullscreen.glsl"
        @fragment
        void main() { o_Color = vec4(1); })")));
    EXPECT_THAT(ReadPixels(rt).pixels, testing::ElementsAre(Color(0), Color(1)));
}

TEST_F(EngineHelperTest, BlurSpreadsAnEdgeEvenlyAndHoldsNothing) {
    const auto edge = Create<engine::Texture2D>(64, 8);
    edge->setWrapMode(engine::TextureWrapMode::Clamp);
    std::vector<Color> pixels;
    for (int i = 0; i < 64 * 8; ++i)
        pixels.emplace_back(i % 64 < 32 ? 0 : 1);
    edge->SetPixels(pixels);
    const auto out = Create<RenderTexture>(RenderTextureDesc{64, 8});
    const auto blur = [&](int iterations) {
        ZIZ::GPUImageProcessor_SimpleBlur::ProcessImage(out, edge, 1.25f, iterations);
        return ReadPixels(out);
    };

    EXPECT_EQ(blur(0).at(20, 4).r, 0);
    const std::size_t objects = engine::LiveObjectCount();
    const Picture wide = blur(2);
    EXPECT_GT(wide.at(20, 4).r, 0.05f);
    EXPECT_TRUE(Near(wide.at(20, 4) + wide.at(43, 4), Color(1), 0.02f));
    EXPECT_EQ(engine::LiveObjectCount(), objects);
    EXPECT_THROW(ZIZ::GPUImageProcessor_SimpleBlur::ProcessImage(out, {}, 1, 1), engine::NullReferenceError);
}

TEST_F(EngineHelperTest, OcclusionBakeAddsLightWhereTheDepthMapIsOpen) {
    const auto occluders = Create<engine::Texture2D>(2, 1, TextureFormat::RFloat);
    occluders->SetPixels(std::array{Color(0.1f), Color(1)});
    const auto material = MakeMaterial("vaneth/Global/Making/MakingAOTexture");
    material->SetTexture("_OccluderDepth", occluders);
    material->SetMatrix("_OccluderVP", Mat4(1));
    material->SetVector("_ToLight", {0.6f, 0, -0.8f, 0});
    const auto baked = Create<RenderTexture>(RenderTextureDesc{2, 1});
    engine::Graphics::SetRenderTarget(baked);
    engine::Graphics::DrawMeshNow(MakeQuad(), engine::TRS(Vec3(0), engine::kNoRotation, Vec3(2)), material, 0);
    EXPECT_EQ(ReadPixels(baked).at(0, 0), Color(0));
    EXPECT_TRUE(Near(ReadPixels(baked).at(1, 0), Color(0.8f)));
}

TEST_F(EngineHelperTest, BoneTableKeepsTheFirstOfTwoNamesDepthFirst) {
    const auto root = Node::Create("Root", Node::Create("Holder"));
    const auto deep = Node::Create("Twin", Node::Create("Hips", root));
    Node::Create("Twin", root);

    const BoneMap table = EngineHelper::BuildBoneTable(deep, "Root", true);
    EXPECT_EQ(table.size(), 3);
    EXPECT_EQ(table.at(engine::NameHash("Twin")), deep);
    EXPECT_THROW(EngineHelper::BuildBoneTable(deep, "Root", false), engine::DuplicateKeyError);
    EXPECT_TRUE(EngineHelper::BuildBoneTable(deep, "Other", true).empty());
    EXPECT_TRUE(EngineHelper::IsChildOf(deep, root));
    EXPECT_FALSE(EngineHelper::IsChildOf(root, root));
}

TEST_F(EngineHelperTest, SkinnedRendererIsReusedAndBoundUnderItsHolder) {
    ADE::MeshDataEntity::Contents contents;
    contents.channels.vertices = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    contents.trianglesGroup = {{0, 1, 2}};
    contents.skin = {{3, {.weight0 = 1}}, {engine::NameHash("Hips")}, {Mat4(1)}};
    const auto mesh = MakeRef<ADE::MeshDataEntity>();
    mesh->Assign(contents);
    const auto holder = Node::Create("Holder");
    const auto hips = Node::Create("Hips", holder);

    const auto renderer = EngineHelper::AddSkinnedMeshRender(holder, "Body", *mesh);
    EXPECT_EQ(renderer->bones().at(0), hips);
    renderer->node()->SetActive(false);
    const BoneMap other{{engine::NameHash("Hips"), Node::Create()}};
    EXPECT_EQ(EngineHelper::AddSkinnedMeshRender(holder, "Body", *mesh, nullptr, {}, &other), renderer);
    EXPECT_TRUE(renderer->isActiveAndEnabled());
    EXPECT_EQ(renderer->bones().at(0), other.begin()->second);
}

TEST_F(EngineHelperTest, LoopHintKeepsThePlayingState) {
    const auto animator = Node::Create()->AddComponent<VNAnimator>();
    EXPECT_FALSE(EngineHelper::PlayAnimation(animator, "idle", true));
    animator->setRuntimeAnimatorController(std::make_shared<VNRuntimeAnimatorController>());
    VNAnimatorStateMachine& machine = *animator->GetLayer(0)->stateMachine;
    const auto clip = MakeRef<VNAnimationClip>();
    machine.AddState(std::make_shared<VNAnimatorState>(VNAnimatorState{ABase::Shared(clip.get()), "idle"}));

    EXPECT_TRUE(EngineHelper::PlayAnimation(animator, "idle", true));
    EXPECT_TRUE(EngineHelper::PlayAnimation(animator, "idle", true));
    EXPECT_TRUE(machine.GetCurrState());
    EXPECT_FALSE(machine.GetNextState());
    EngineHelper::PlayAnimation(animator, "idle", false);
    EXPECT_TRUE(machine.GetNextState());
    EXPECT_EQ(machine.transitionTime(), 0.3f);
}

TEST(EngineHelperPaths, AreCutAndCompleted) {
    for (const auto& [path, name] : {std::pair{"a/b/c", "c"}, {"/a", "/a"}, {"a", "a"}, {"a/", ""}})
        EXPECT_EQ(EngineHelper::GetSceneObjectNameFromPathName(path), name);
    for (const auto& [path, standard] : {std::pair{"/a/b", "a/b/"}, {"a/", "a/"}, {"", ""}, {"/", "/"}})
        EXPECT_EQ(EngineHelper::StandarizeMidPathName(path), standard);
}

class Lonely : public SingletonSceneObject<Lonely> {};

TEST_F(EngineHelperTest, SingletonIsFoundOrMadeUnderItsTypeName) {
    const auto placed = GameKit::SceneObjectUtil::CreateSceneObject<Lonely>(Node::Create("Parent"), "Placed");
    EXPECT_EQ(Lonely::SharedInstance(), placed);
    engine::DestroyImmediate(placed);
    EXPECT_EQ(Lonely::SharedInstance()->node()->name(), "Lonely");
}

TEST_F(EngineHelperTest, CollectorCachesUntilResetAndTakesItsMaterialsAlong) {
    const auto collector = Node::Create()->AddComponent<ComponentCollector>();
    EXPECT_TRUE(collector->audioSources().empty());
    Node::Create("Sound", collector->node())->AddComponent<engine::AudioSource>();
    EXPECT_TRUE(collector->audioSources().empty());
    collector->Reset();
    EXPECT_EQ(collector->audioSources().size(), 1);

    struct Sprite : engine::SpriteRenderer {};
    const Handle<Node> child = Node::Create("Effect", collector->node());
    child->AddComponent<Sprite>();
    child->AddComponent<VNAnimator>();
    EXPECT_EQ(collector->animators().size(), 1);
    EXPECT_TRUE(collector->particleSystems().empty() && collector->trailRenders().empty());
    EXPECT_EQ(collector->spriteRenderers().size(), 1);
    EXPECT_EQ(child->AddComponent<SpriteRendererCollector>()->spriteRenderers(), collector->spriteRenderers());

    const auto material = MakeMaterial("Util/ClearWithColor");
    collector->AddMaterialToDestroy(material);
    collector->AddMaterialToDestroy(material);
    EXPECT_TRUE(material);
    engine::DestroyImmediate(collector);
    EXPECT_FALSE(material);
}

TEST_F(EngineHelperTest, LookTargetTurnsOnlyWhileEnabled) {
    const auto target = Node::Create()->AddComponent<CameraLookTarget>();
    target->lookAtMode = true;
    target->lookAtPosition = {5, 0, 0};
    Frame();
    EXPECT_EQ(target->node()->forward(), engine::kForward);
    const auto animator = target->node()->AddComponent<VNAnimator>();
    animator->setEnabled(false);
    target->setLookAtEnabled(true);
    Frame();
    EXPECT_EQ(target->node()->forward(), engine::kForward);
    animator->setEnabled(true);
    Frame();
    EXPECT_NEAR(target->node()->forward().x, 1, 1e-5);
}

} // namespace
} // namespace test
