#include "avatar/animation/VNAnimator.h"
#include "avatar/parts/AvatarDecorationPart.h"
#include "document/AvatarData.h"
#include "document/entities/SkeletonDataEntity.h"
#include "engine/audio/AudioSource.h"
#include "tests/assembly/HandMadeDecoration.h"
#include "tests/assembly/ShownAvatarTest.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/AvatarClothesSuitSlotTraits.h"

namespace {

/// Every bone's local placement and the holder's, as bytes.
std::vector<std::uint8_t> Placements(const AvatarEx& avatar) {
    std::vector<std::uint8_t> bytes;
    const auto add = [&](const Node& node) {
        for (const auto* value : {&node.localPosition().x, &node.localRotation().x, &node.localScale().x}) {
            const std::size_t count = value == &node.localRotation().x ? 4 : 3;
            const auto* first = reinterpret_cast<const std::uint8_t*>(value);
            bytes.insert(bytes.end(), first, first + count * sizeof(float));
        }
    };
    add(*avatar.holderTransform());
    for (const auto& [hash, bone] : avatar.mainBoneMap())
        add(*bone);
    return bytes;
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
                bone.position = {0, 2, 0};
                bone.rotation = engine::Euler({0, 90, 0});
            }
        }
        pose->setNeedSyncToNative(false);
        pose->setBones(bones);
        return pose;
    }

    void PlaceHolder() const {
        avatar->holderTransform()->setLocalPosition({0.1f, 0.2f, 0.3f});
        avatar->holderTransform()->setLocalEulerAngles({0, 30, 0});
        avatar->holderTransform()->setLocalScale(Vec3(1.5f));
    }
};

TEST_F(PoseStackTest, APushedPoseIsPoppedBackBitForBit) {
    avatar->ClearAnimation();
    PlaceHolder();
    const std::vector<std::uint8_t> before = Placements(*avatar);
    const Ref<ADE::SkeletonDataEntity> bent = BentPose();

    ASSERT_TRUE(avatar->PushPose(*bent));
    ASSERT_TRUE(avatar->PushPose(*bent));
    EXPECT_EQ(avatar->savedPoseCount(), 2u);
    EXPECT_EQ(Bone("Hips")->localPosition(), Vec3(0, 2, 0));
    EXPECT_EQ(avatar->holderTransform()->localPosition(), Vec3(0));
    EXPECT_EQ(avatar->holderTransform()->localRotation(), engine::kNoRotation);
    EXPECT_EQ(avatar->holderTransform()->localScale(), Vec3(1));

    avatar->PopPose();
    EXPECT_EQ(Bone("Hips")->localPosition(), Vec3(0, 2, 0));
    avatar->PopPose();
    EXPECT_EQ(Placements(*avatar), before);
    avatar->PopPose(); // an empty stack
    EXPECT_EQ(Placements(*avatar), before);
}

TEST_F(PoseStackTest, UnderAnAnimatorTheFirstSavedPoseIsTheSkeleton) {
    Frames(3);
    const Ref<ADE::SkeletonDataEntity> bent = BentPose();
    ASSERT_TRUE(avatar->PushPose(*bent));
    avatar->PopPose();
    // The skeleton's own placement of the hips, not the animated one.
    for (const auto& bone : avatar->skeletonData()->bones()) {
        if (bone.boneName == "Hips") {
            EXPECT_EQ(Bone("Hips")->localPosition(), bone.position);
            EXPECT_EQ(Bone("Hips")->localScale(), bone.scale);
        }
    }
}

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
    const Handle<engine::AudioSource> control = avatar->AddIKControl<engine::AudioSource>();
    EXPECT_EQ(avatar->AddIKControl<engine::AudioSource>(), control);
    const Handle<VNAnimator> animator = avatar->animator();
    Frames(3);

    avatar->ClearAnimation();
    EXPECT_FALSE(animator || control || avatar->animator());
    Frames(30);
    ASSERT_TRUE(Rebuild());
    EXPECT_TRUE(avatar->animator());
    Frames(3);
}

TEST_F(PoseStackTest, AnAnimationKindTakesTheControllerAway) {
    const Handle<VNAnimator> animator = avatar->animator();
    avatar->SetAnimation(AvatarEx::AnimatorType::None);
    EXPECT_TRUE(animator->runtimeAnimatorController());

    avatar->SetAnimation(AvatarEx::AnimatorType::TPose);
    EXPECT_EQ(avatar->animator(), animator);
    EXPECT_FALSE(animator->runtimeAnimatorController());
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).shortNameHash, 0);
    Frames(3);

    avatar->ClearAnimation();
    avatar->SetAnimation(AvatarEx::AnimatorType::General);
    ASSERT_TRUE(avatar->animator());
    EXPECT_NE(avatar->animator(), animator);
    EXPECT_EQ(avatar->animator()->layerCount(), 0);
    Frames(3);
}

} // namespace
