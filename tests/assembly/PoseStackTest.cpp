/*
 * Checks that an avatar's pose can be pushed and popped without loss, and what becomes of its
 * animator when the animation is cleared or changed. Placements turns the holder and the bones
 * into bytes, so that two moments compare bit for bit. What the first push saves depends on the
 * animation: without an animator it is the bones as they stand, and under one it is the skeleton's
 * own pose.
 */
#include "avatar/animation/VNAnimator.h"
#include "avatar/parts/AvatarDecorationPart.h"
#include "document/AvatarData.h"
#include "document/entities/SkeletonDataEntity.h"
#include "engine/audio/AudioSource.h"
#include "engine/platform/Resources.h"
#include "io/ASerialization.h"
#include "tests/assembly/HandMadeDecoration.h"
#include "tests/assembly/ShownAvatarTest.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/AvatarClothesSuitSlotTraits.h"

namespace {

/// Every bone's local placement and the holder's, as bytes.
void AddBytes(std::vector<std::uint8_t>& bytes, const Vec3& position, const Quat& rotation, const Vec3& scale) {
    // Appends 3 + 4 + 3 floats, 40 bytes in all, read from the first component of each value
    // onwards. Bytes are stricter than float comparison: 0 and -0 count as different.
    for (const auto* value : {&position.x, &rotation.x, &scale.x}) {
        const std::size_t count = value == &rotation.x ? 4 : 3;
        const auto* first = reinterpret_cast<const std::uint8_t*>(value);
        bytes.insert(bytes.end(), first, first + count * sizeof(float));
    }
}

void AddBytes(std::vector<std::uint8_t>& bytes, const Node& node) {
    AddBytes(bytes, node.localPosition(), node.localRotation(), node.localScale());
}

std::vector<std::uint8_t> Placements(const AvatarEx& avatar) {
    std::vector<std::uint8_t> bytes;
    // The holder goes first, so its 40 bytes can be compared apart from the bones.
    AddBytes(bytes, *avatar.holderTransform());
    // The order is that of the bone map, so two results can be compared only while the map has the
    // same bones.
    for (const auto& [hash, bone] : avatar.mainBoneMap())
        AddBytes(bytes, *bone);
    return bytes;
}

/// The placements that `pose` gives the avatar's bones, in the order of Placements, with the holder's as it stands.
std::vector<std::uint8_t> PlacementsOf(const AvatarEx& avatar, ADE::SkeletonDataEntity& pose) {
    std::vector<std::uint8_t> bytes;
    AddBytes(bytes, *avatar.holderTransform());
    const auto bones = pose.bones();
    for (const auto& [hash, bone] : avatar.mainBoneMap()) {
        const auto given = std::ranges::find(bones, hash, &ADE::SkeletonDataEntity::AvatarBone::boneNameHash);
        // A bone that the pose does not name keeps its present placement, so the result is as long
        // as that of Placements.
        if (given == bones.end())
            AddBytes(bytes, *bone);
        else
            AddBytes(bytes, given->position, given->rotation, given->scale);
    }
    return bytes;
}

/// The pose that the photograph of the avatar is taken in.
Ref<ADE::SkeletonDataEntity> CapturePose() {
    const std::optional<Bytes> file = engine::Resources::LoadBytes("SdkApp/Poses/ScreenCapturePoseSkeletonData");
    if (!file)
        throw std::runtime_error("the package has no capture pose");
    return AIO::ASerialization::LoadFromBytes<ADE::SkeletonDataEntity>(*file);
}

class PoseStackTest : public ShownAvatarTest {
protected:
    /// The bones as they stand, with the hips turned and lifted.
    Ref<ADE::SkeletonDataEntity> BentPose() const {
        auto pose = MakeRef<ADE::SkeletonDataEntity>();
        pose->CopySkeleton(avatar->rootBone());
        std::vector<ADE::SkeletonDataEntity::AvatarBone> bones(pose->bones().begin(), pose->bones().end());
        for (auto& bone : bones) {
            if (bone.boneName == "Hips") {
                // A height that is easy to recognise: the test looks for exactly this position
                // after the push.
                bone.position = {0, 2, 0};
                bone.rotation = engine::Euler({0, 90, 0});
            }
        }
        pose->setNeedSyncToNative(false);
        pose->setBones(bones);
        return pose;
    }

    // None of the three values is its default, so a push that fails to reset one of them, or a pop
    // that fails to restore it, is noticed.
    void PlaceHolder() const {
        avatar->holderTransform()->setLocalPosition({0.1f, 0.2f, 0.3f});
        avatar->holderTransform()->setLocalEulerAngles({0, 30, 0});
        avatar->holderTransform()->setLocalScale(Vec3(1.5f));
    }
};

TEST_F(PoseStackTest, APushedPoseIsPoppedBackBitForBit) {
    // With no animator left, the pose that is saved first is the one the bones stand in, which
    // `before` records.
    avatar->ClearAnimation();
    PlaceHolder();
    const std::vector<std::uint8_t> before = Placements(*avatar);
    const Ref<ADE::SkeletonDataEntity> capture = CapturePose();
    const Ref<ADE::SkeletonDataEntity> bent = BentPose();

    ASSERT_TRUE(avatar->PushPose(*capture));
    EXPECT_EQ(avatar->holderTransform()->localPosition(), Vec3(0));
    EXPECT_EQ(avatar->holderTransform()->localRotation(), engine::kNoRotation);
    EXPECT_EQ(avatar->holderTransform()->localScale(), Vec3(1));
    const std::vector<std::uint8_t> captured = Placements(*avatar);
    // Makes sure that the capture pose really differs; otherwise the comparisons after the pops
    // would prove nothing.
    EXPECT_NE(captured, before);
    ASSERT_TRUE(avatar->PushPose(*bent));
    EXPECT_EQ(avatar->savedPoseCount(), 2u);
    EXPECT_EQ(Bone("Hips")->localPosition(), Vec3(0, 2, 0));

    avatar->PopPose();
    EXPECT_EQ(Placements(*avatar), captured);
    avatar->PopPose();
    EXPECT_EQ(Placements(*avatar), before);
    avatar->PopPose(); // an empty stack
    EXPECT_EQ(Placements(*avatar), before);
}

TEST_F(PoseStackTest, UnderAnAnimatorTheFirstSavedPoseIsTheSkeleton) {
    PlaceHolder();
    Frames(3);
    // Taken after a few frames, when the animation has moved the bones away from the skeleton's
    // pose.
    const std::vector<std::uint8_t> animated = Placements(*avatar);
    ASSERT_TRUE(avatar->PushPose(*CapturePose()));
    avatar->PopPose();
    // Every bone as the skeleton places it, not as the animation did, and the holder where it stood.
    const std::vector<std::uint8_t> rest = PlacementsOf(*avatar, *avatar->skeletonData());
    EXPECT_EQ(Placements(*avatar), rest);
    // If the animation had left the bones at rest, the check above could not tell which of the two
    // poses came back.
    EXPECT_NE(rest, animated);
    // Position, rotation and scale of the holder, 3 + 4 + 3 floats, at the front of both lists.
    constexpr std::size_t kHolderBytes = 10 * sizeof(float);
    EXPECT_TRUE(std::equal(animated.begin(), animated.begin() + kHolderBytes, rest.begin()));
}

// A component that was never built has no root bone: its push must return false and save nothing,
// and its pop must do no harm. On a built avatar, Clear must drop the poses saved so far.
TEST_F(PoseStackTest, WithoutARootBoneNothingIsPushed) {
    const Handle<AvatarEx> unbuilt = Node::Create("Unbuilt")->AddComponent<AvatarEx>();
    EXPECT_FALSE(unbuilt->PushPose(*avatar->skeletonData()));
    EXPECT_EQ(unbuilt->savedPoseCount(), 0u);
    unbuilt->PopPose();

    ASSERT_TRUE(avatar->PushPose(*BentPose()));
    avatar->Clear();
    EXPECT_EQ(avatar->savedPoseCount(), 0u);
}

TEST_F(PoseStackTest, ClearingTheAnimationLeavesItsHoldersWithNone) {
    // A hat that plays clips of its own keeps the avatar's animator, as the idling does.
    const Ref<AvatarDecorationData> hat = test::MakeDecoration({"Neck1", "brim"}, {"tilt"});
    AvatarClothesSuitSlotTraits::GetTraitByCategoryAndSubCategorySlotIndex(AvatarModelCategory::Decoration,
                                                                           ClothesSuitDecorationIndex::Hat)
        ->GetRuntimeItem(*document().clothesSuitInstance(), true)
        ->setData(hat);
    hat->AsyncBuildRuntimeData(
        std::make_shared<AAsyncRequest::AsyncResultBox>(AAsyncRequest::AsyncResultBox::ErrorActionType::QuitApp));
    ASSERT_TRUE(Rebuild());
    ASSERT_TRUE(avatar->GetAnimationManager());
    // The component's type does not matter here. Asking for it a second time must return the one
    // already there.
    const Handle<engine::AudioSource> control = avatar->AddIKControl<engine::AudioSource>();
    EXPECT_EQ(avatar->AddIKControl<engine::AudioSource>(), control);
    // Kept from before the clearing: the handle turns null only if the animator is destroyed, not
    // if the avatar merely lets go of it.
    const Handle<VNAnimator> animator = avatar->animator();
    Frames(3);

    avatar->ClearAnimation();
    EXPECT_FALSE(animator || control || avatar->animator());
    // Gives the hat and the idling time to run without an animator, where one still held from
    // before would be used after its end.
    Frames(30);
    ASSERT_TRUE(Rebuild());
    EXPECT_TRUE(avatar->animator());
    Frames(3);
}

TEST_F(PoseStackTest, AnAnimationKindTakesTheControllerAway) {
    const Handle<VNAnimator> animator = avatar->animator();
    avatar->SetAnimation(AvatarEx::AnimatorType::None);
    // None leaves the controller in place; TPose below removes it but keeps the same animator.
    EXPECT_TRUE(animator->runtimeAnimatorController());

    avatar->SetAnimation(AvatarEx::AnimatorType::TPose);
    EXPECT_EQ(avatar->animator(), animator);
    EXPECT_FALSE(animator->runtimeAnimatorController());
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).shortNameHash, 0);
    Frames(3);

    // Destroys the animator, so General has to make a new one. With no controller it has no
    // layers.
    avatar->ClearAnimation();
    avatar->SetAnimation(AvatarEx::AnimatorType::General);
    ASSERT_TRUE(avatar->animator());
    EXPECT_NE(avatar->animator(), animator);
    EXPECT_EQ(avatar->animator()->layerCount(), 0);
    Frames(3);
}

} // namespace
