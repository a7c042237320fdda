/*
 * Checks two engine helpers on live scene nodes: one attaches a skinned renderer under a holder,
 * the other plays an animator state by name. Each test repeats its call on the same objects, since
 * the point is what a second call keeps and what it replaces. Bones are found by name hash among
 * the holder's nodes, unless the caller passes a map of its own.
 */
#include "avatar/AvatarEngineHelper.h"

#include "avatar/animation/VNAnimationClip.h"
#include "avatar/animation/VNAnimator.h"
#include "document/entities/MeshDataEntity.h"
#include "engine/base/NameHash.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "tests/support/GraphicsTest.h"

namespace test {
namespace {

using AvatarEngineHelperTest = GraphicsTest;

TEST_F(AvatarEngineHelperTest, SkinnedRendererIsReusedAndBoundUnderItsHolder) {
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
    // Switched off so that the second call must reactivate the reused node as well as rebind its
    // bones.
    renderer->node()->SetActive(false);
    const BoneMap other{{engine::NameHash("Hips"), Node::Create()}};
    EXPECT_EQ(EngineHelper::AddSkinnedMeshRender(holder, "Body", *mesh, nullptr, {}, &other), renderer);
    EXPECT_TRUE(renderer->isActiveAndEnabled());
    EXPECT_EQ(renderer->bones().at(0), other.begin()->second);
}

TEST_F(AvatarEngineHelperTest, LoopHintKeepsThePlayingState) {
    const auto animator = Node::Create()->AddComponent<VNAnimator>();
    // With no controller set there is no state to play, so the call reports false.
    EXPECT_FALSE(EngineHelper::PlayAnimation(animator, "idle", true));
    animator->setRuntimeAnimatorController(std::make_shared<VNRuntimeAnimatorController>());
    VNAnimatorStateMachine& machine = *animator->GetLayer(0)->stateMachine;
    const auto clip = MakeRef<VNAnimationClip>();
    machine.AddState(std::make_shared<VNAnimatorState>(VNAnimatorState{ABase::Shared(clip.get()), "idle"}));

    EXPECT_TRUE(EngineHelper::PlayAnimation(animator, "idle", true));
    EXPECT_TRUE(EngineHelper::PlayAnimation(animator, "idle", true));
    EXPECT_TRUE(machine.GetCurrState());
    EXPECT_FALSE(machine.GetNextState());
    // Without the loop hint the same state is started again, through a 0.3 second transition.
    EngineHelper::PlayAnimation(animator, "idle", false);
    EXPECT_TRUE(machine.GetNextState());
    EXPECT_EQ(machine.transitionTime(), 0.3f);
}

} // namespace
} // namespace test
