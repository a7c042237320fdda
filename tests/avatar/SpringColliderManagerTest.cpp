#include "avatar/spring/SpringColliderManager.h"

#include "avatar/BoneHashNameHelper.h"
#include "core/EngineHelper.h"
#include "engine/base/Error.h"
#include "engine/scene/Node.h"
#include "hair/SpringColliders.h"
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

    Handle<Node> root, left, right, shoulder, headLine, crash;
    Handle<VNCapsuleCollider> capsule;
};

TEST_F(SpringColliderManagerTest, TheShoulderCapsuleFollowsTheShoulderWidthAndTheHeadCrashTheHeadLine) {
    root->AddComponent<SpringColliderManager>();
    headLine->setLocalScale(Vec3(1.1f, 1.2f, 1.3f));
    Frame();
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
    Frame();
    engine::DestroyImmediate(capsule);
    EXPECT_THROW(manager->UpdateShoulderCollider(), engine::InvalidOperationError);
}

} // namespace
