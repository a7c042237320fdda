/*
 * Checks that a look target turns its node only once looking is switched on and the animator
 * beside it is enabled, with a frame run after each change.
 */
#include "states/camera/CameraLookTarget.h"

#include "avatar/animation/VNAnimator.h"
#include "engine/scene/Node.h"
#include "tests/support/EngineTest.h"

namespace test {
namespace {

using CameraLookTargetTest = EngineTest;

TEST_F(CameraLookTargetTest, LookTargetTurnsOnlyWhileEnabled) {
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
    // The target lies on the +x axis, so forward becomes +x.
    EXPECT_NEAR(target->node()->forward().x, 1, 1e-5);
}

} // namespace
} // namespace test
