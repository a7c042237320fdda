/*
 * Checks the ponytail that hangs on spring bones: how it is built, how it moves and how it is
 * taken away. The manager holds the bones in order from the head to the tip, and the wind
 * component keeps a list of the same bones. The tests measure the bones' tips against the head and
 * the body's colliders while frames run, or replace the hair and look for anything left behind.
 */
#include "avatar/parts/AvatarHairPart.h"
#include "avatar/parts/SpringHairHelper.h"
#include "document/entities/AvatarHairDataEntity.h"
#include "document/entities/MaterialDataEntity.h"
#include "engine/scene/Node.h"
#include "hair/RandomWind.h"
#include "hair/SpringBone.h"
#include "tests/assembly/ShownAvatarTest.h"

namespace {

using namespace SpringDynamics;

// Manager(), Wind() and Hair() look up the avatar's present parts on each call. After a change of
// hair they give the new ones, while a handle kept from before turns false.
class SpringHairTest : public ShownAvatarTest {
protected:
    Handle<SpringManager> Manager() const { return avatar->holderTransform()->GetComponent<SpringManager>(); }
    Handle<RandomWind> Wind() const { return avatar->holderTransform()->GetComponent<RandomWind>(); }
    Ref<AvatarHairData> Hair() const { return avatar->GetAvatarPart<AvatarHairPart>(AvatarPartType::Hair)->hairData(); }

    /// The tip of the tail, as the head sees it.
    Vec3 TailTip() const {
        // This relies on the list running from root to tip, which the first test checks. Measuring
        // from the head takes the avatar's own turn out of the result, so positions before and
        // after a turn can be compared.
        const Handle<SpringBone> last = Manager()->springBones().back();
        return Bone("HeadLine")->InverseTransformPoint(last->tip().current);
    }

    /// How far the deepest tip, a ball of its bone's radius as the step pushes it out, lies inside a collider of the
    /// body; below 0 when none touches one.
    float DeepestTip() const {
        float deepest = -1;
        for (const Handle<SpringBone>& bone : Manager()->springBones()) {
            for (const Handle<VNCollider>& collider : bone->colliders) {
                const SpringColliderShape shape = *ShapeInWorld(collider);
                const auto [a, b] = shape.Ends();
                const Vec3 tip = bone->tip().current, ab = b - a;
                // Finds the point of the collider's axis that is nearest to the tip. When both
                // ends coincide, t is 0 and a division by zero is avoided.
                const float t = glm::dot(ab, ab) > 0 ? engine::Clamp01(glm::dot(tip - a, ab) / glm::dot(ab, ab)) : 0;
                // The depth is the sum of both radii less the distance. With radii of 0.1 and 0.02
                // and a tip 0.11 away, it lies 0.01 inside.
                deepest = std::max(deepest, shape.radius + bone->radius - glm::distance(tip, a + ab * t));
            }
        }
        return deepest;
    }
};

TEST_F(SpringHairTest, ThePonytailHangsOnSpringsFromTheHeadAndMeetsTheBodysColliders) {
    ASSERT_TRUE(Piece("__SpringHair_"));
    ASSERT_TRUE(Manager());
    const std::vector<Handle<SpringBone>>& bones = Manager()->springBones();
    ASSERT_EQ(bones.size(), 5);
    EXPECT_EQ(Bone("Hair")->parent(), Bone("HeadLine"));
    EXPECT_EQ(bones.front()->node()->parent(), Bone("Hair"));
    // Each bone points to the node of the next, four links for five bones; the last has no
    // successor to compare.
    for (std::size_t i = 0; i + 1 < bones.size(); ++i)
        EXPECT_EQ(bones[i]->child, bones[i + 1]->node());
    EXPECT_EQ(Wind()->springBones, bones);
    EXPECT_EQ(bones.front()->colliders.size(), 4);
    EXPECT_TRUE(Bone("Head_crash")->GetComponent<VNSphereCollider>());
}

TEST_F(SpringHairTest, TheTailTrailsASharpTurnSwingsBackAndSettlesOutsideTheBody) {
    // An empty list leaves the wind no bones to push, so the tail comes to rest and can return to
    // the same place later.
    Wind()->springBones.emplace();
    Frames(120);
    const Vec3 rest = TailTip();
    // At rest the tail hangs down her back: behind the neck, below the head.
    const Vec3 forward = avatar->node()->forward(), neck = Bone("Neck")->position();
    for (const Handle<SpringBone>& bone : Manager()->springBones()) {
        EXPECT_LT(glm::dot(bone->tip().current - neck, forward), 0) << bone->node()->name();
        EXPECT_LT(bone->tip().current.y, Bone("Head")->position().y) << bone->node()->name();
    }
    // The whole turn happens at once, between two frames, so the tail is left behind and has to
    // catch up.
    avatar->node()->setLocalEulerAngles({0, 60, 0});
    float widest = 0, deepest = -1;
    for (int frame = 0; frame < 30; ++frame) {
        Frame();
        widest = std::max(widest, glm::distance(TailTip(), rest));
        // The depth is taken after every frame of the swing, because a tip that passed through the
        // body could be outside again by the end.
        deepest = std::max(deepest, DeepestTip());
    }
    EXPECT_GT(widest, 0.03f);
    Frames(300);
    EXPECT_LT(glm::distance(TailTip(), rest), 0.01f);
    // Covers the deepest moment of the swing as well as the final rest.
    EXPECT_LT(std::max(deepest, DeepestTip()), 0.001f);
}

TEST_F(SpringHairTest, ChangingTheHairLeavesNothingThatIsStillStepped) {
    const Handle<VNSphereCollider> head = Bone("Head_crash")->GetComponent<VNSphereCollider>();
    const Handle<SpringManager> first = Manager();
    const std::vector<Handle<SpringBone>> bones = first->springBones();
    const std::shared_ptr<RandomWindBase> wind = Wind()->windBase();
    // The wind component stays, with the same wind base, and just its list of bones is emptied.
    // The manager and its bones are destroyed at once, without a frame in between.
    avatar->RemoveAvatarPart(AvatarPartType::Hair);
    EXPECT_FALSE(first);
    EXPECT_FALSE(bones.front());
    EXPECT_THAT(*Wind()->springBones, testing::IsEmpty());
    EXPECT_EQ(Wind()->windBase(), wind);

    // A new build in the same frame makes a manager of its own and finds the colliders in place.
    avatar->AddAvatarPart(AvatarPartType::Hair, AvatarUseCase::Normal);
    EXPECT_EQ(avatar->holderTransform()->GetComponentsInChildren<SpringManager>().size(), 1);
    EXPECT_NE(Manager(), first);
    EXPECT_EQ(Bone("Head_crash")->GetComponent<VNSphereCollider>(), head);
    // A count of 1 shows that the rebuild used the collider already there and did not add a second
    // one.
    EXPECT_EQ(Bone("Head_crash")->components().size(), 1);
    // Anything still being stepped after its removal would show up in the log during these frames.
    Frames(3);
    EXPECT_FALSE(Logged("Component."));
}

TEST_F(SpringHairTest, AStyleWithoutMaterialsBuildsNothing) {
    const Ref<AvatarHairData> worn = Hair();
    auto bare = MakeRef<ADE::AvatarHairDataEntity>();
    bare->setMeshHairData(worn->meshHairData());
    bare->springManagerData = worn->springManagerData();
    bare->setMaterialDatas(MakeRef<ADE::MaterialArrayDataEntity>());
    const auto hair = MakeRef<AvatarHairData>(bare);
    // The style has its mesh and spring data, so the refusal below can come only from the empty
    // list of materials.
    ASSERT_TRUE(hair->hasSpringMeshHair());
    // The worn hair has to go first, or the checks below would find its "Hair" bone and its
    // manager.
    avatar->RemoveAvatarPart(AvatarPartType::Hair);

    AModules::SpringHairHelper builder;
    EXPECT_FALSE(builder.Initialize(hair, avatar, nullptr, nullptr));
    EXPECT_FALSE(Bone("Hair"));
    EXPECT_FALSE(Manager());
    // Destroy is called even though Initialize has failed, so it must cope with a builder that
    // built nothing.
    builder.Destroy();
}

} // namespace
