/*
 * Builds a small skeleton of named bones and lets frames run a collider manager on it, then reads
 * back the shoulder capsule's height and the head-crash bone's scale. The manager finds its bones
 * by itself or takes them from a map, and a required bone that is absent stops the adjustment. The
 * last test pushes touches through the engine's input and follows them to the shared screen
 * callback, which outlasts a test and so is cleared after each one.
 */
#include "avatar/spring/SpringColliderManager.h"

#include "avatar/BoneHashNameHelper.h"
#include "core/EngineHelper.h"
#include "engine/base/Error.h"
#include "engine/input/GestureRecognizer.h"
#include "engine/input/Input.h"
#include "engine/scene/Node.h"
#include "hair/SpringColliders.h"
#include "states/camera/ScreenGestureCallback.h"
#include "tests/support/EngineTest.h"

#include <gtest/gtest.h>

namespace {

using engine::Handle;
using engine::Node;
using engine::Vec3;
using SpringDynamics::SpringColliderManager;

class SpringColliderManagerTest : public test::EngineTest {
protected:
    SpringColliderManagerTest() {
        BoneHashNameHelper::Init();
        root = Node::Create("Root");
        auto bone = [&](const char* name, Vec3 position) {
            const Handle<Node> node = Node::Create(name, root);
            node->setLocalPosition(position);
            return node;
        };
        left = bone("LeftShoulder_adj", {-0.2f, 1.4f, 0});
        right = bone("RightShoulder_adj", {0.2f, 1.4f, 0});
        shoulder = bone("Shoulder", {0, 1.4f, 0});
        headLine = bone("HeadLine", {0, 1.6f, 0});
        crash = bone("Head_crash", {0, 1.7f, 0});
        capsule = shoulder->AddComponent<VNCapsuleCollider>();
    }
    ~SpringColliderManagerTest() override { ScreenGestureCallback::defaultCallback() = nullptr; }

    Handle<Node> root, left, right, shoulder, headLine, crash;
    Handle<VNCapsuleCollider> capsule;
};

TEST_F(SpringColliderManagerTest, TheShoulderCapsuleFollowsTheShoulderWidthAndTheHeadCrashTheHeadLine) {
    root->AddComponent<SpringColliderManager>();
    headLine->setLocalScale(Vec3(1.1f, 1.2f, 1.3f));
    Frame();
    // The shoulders are 0.4 apart and the height is 2.3 times that, 0.92; moving the right one out
    // to 0.3 makes it 2.3 × 0.5.
    EXPECT_FLOAT_EQ(capsule->height, 0.92f);
    EXPECT_EQ(crash->localScale(), Vec3(1.1f, 1.2f, 1.3f));
    right->setLocalPosition({0.3f, 1.4f, 0});
    Frame();
    EXPECT_FLOAT_EQ(capsule->height, 2.3f * 0.5f);
}

TEST_F(SpringColliderManagerTest, AMapWithoutARequiredBoneFailsAndTheFramesLeaveTheCollidersAlone) {
    const Handle<SpringColliderManager> manager = root->AddComponent<SpringColliderManager>();
    Frame();
    BoneMap map = EngineHelper::BuildBoneTable(root, "Root", true);
    map.erase(BoneHashNameHelper::boneHashNameTable()[BoneHashNameHelper::HeadLine]);
    EXPECT_THROW(manager->setBoneMap(map), engine::KeyNotFoundError);
    // 5 is a marker: had the frames adjusted the capsule, the shoulder distance of 0.4 would have
    // put it back to 0.92.
    capsule->height = 5;
    Frames(2);
    EXPECT_EQ(capsule->height, 5);

    // A map without the head-crash bones adjusts the shoulder alone.
    map = EngineHelper::BuildBoneTable(root, "Root", true);
    map.erase(BoneHashNameHelper::boneHashNameTable()[81]);
    manager->setBoneMap(map);
    headLine->setLocalScale(Vec3(2));
    Frame();
    EXPECT_FLOAT_EQ(capsule->height, 0.92f);
    EXPECT_EQ(crash->localScale(), Vec3(1));

    // A bone destroyed since the map was taken counts as missing.
    engine::DestroyImmediate(left);
    capsule->height = 5;
    Frame();
    EXPECT_EQ(capsule->height, 5);
}

TEST_F(SpringColliderManagerTest, AShoulderWithoutACapsuleIsAnError) {
    const Handle<SpringColliderManager> manager = root->AddComponent<SpringColliderManager>();
    // Lets the manager start while the capsule is still in place, so that the failure below comes
    // from the missing capsule alone.
    Frame();
    engine::DestroyImmediate(capsule);
    EXPECT_THROW(manager->UpdateShoulderCollider(), engine::InvalidOperationError);
}

} // namespace

namespace {

struct ScreenTrace final : ScreenGestureCallback {
    // Records each step's movement along x, so that the order and the size of the calls can be
    // compared as one string.
    void On_ScreenDrag(const engine::Gesture& g) override { text += fmt::format("drag({}) ", g.deltaPosition.x); }
    void On_ScreenDragEnd(const engine::Gesture&) override { text += "end "; }

    std::string text;
};

TEST_F(SpringColliderManagerTest, ItHandsTheScreensDragsToTheScreenCallbackWhileItLives) {
    const auto trace = std::make_shared<ScreenTrace>();
    ScreenGestureCallback::defaultCallback() = trace;
    const Handle<SpringColliderManager> manager = root->AddComponent<SpringColliderManager>();
    Frame();
    auto drag = [&] {
        using enum engine::TouchPhase;
        for (const engine::Touch& touch : {engine::Touch{0, Began, {0, 0}}, engine::Touch{0, Moved, {30, 0}},
                                           engine::Touch{0, Moved, {45, 0}}, engine::Touch{0, Ended, {45, 0}}}) {
            // One touch a frame, so that each phase is seen separately: 0 to 30 is a drag of 30,
            // 30 to 45 one of 15, and the end adds no drag.
            engine::Input::PushTouch(touch.fingerId, touch.phase, touch.position);
            Frame();
        }
    };
    drag();
    EXPECT_EQ(trace->text, "drag(30) drag(15) end ");
    engine::DestroyImmediate(manager);
    trace->text.clear();
    drag();
    EXPECT_EQ(trace->text, "");
}

} // namespace
