/*
 * Checks skeletal animation from single curves up to whole skeletons, mostly by reading bones back
 * after a set stretch of time. The first fixture plays clips with straight-line curves on a ready
 * rig, so the hips' x reveals the clip time, fade and layer weight behind it; the manager and file
 * tests build on it too. The second fixture lets an animator pose one skeleton, poses a twin by
 * hand from the same curves, and compares the two node by node. Both take a copy of the rest pose
 * before anything plays, since channels without a curve fall back on it.
 */
#include "avatar/BoneHashNameHelper.h"
#include "avatar/animation/ECAnimationManager.h"
#include "avatar/animation/VNAnimationClip.h"
#include "avatar/animation/VNAnimator.h"
#include "document/entities/AvatarAnimationSetDataEntity.h"
#include "document/entities/SkeletonDataEntity.h"
#include "engine/base/NameHash.h"
#include "engine/scene/Node.h"
#include "io/ABinaryWriter.h"
#include "io/Utility.h"
#include "tests/support/Allocations.h"
#include "tests/support/EngineTest.h"
#include "tests/support/Near.h"
#include "tests/support/StandardRig.h"

#include <set>

namespace {

using engine::AnimationCurve, engine::NameHash;
using testing::ElementsAre;

TEST(BoneTrackTest, MatchesItsCurvesWhateverTheirKeyTimes) {
    const AnimationCurve x({{-1, 0, 0, 3}, {0.3f, 2, -1, 4}, {2, -1, 0.5f, 0}});
    const AnimationCurve z({{0.5f, 1, 0, INFINITY}, {0.9f, 4, 0, -2}, {1.5f, 0}});
    const AnimationCurve empty;
    // The middle channel has no keys, so it must keep the 8 of the rest position at each time.
    const BoneTrack track({{7, 8, 9}}, {&x, &empty, &z});
    // Samples run from 0 to about 2.3, so they fall before z's first key at 0.5, inside both
    // curves, across the infinite slope, and past the last keys at 1.5 and 2.
    for (int step = 0; step < 50; ++step) {
        const float time = 0.047f * static_cast<float>(step);
        EXPECT_TRUE(test::Near(track.Sample(time).position, {x.Evaluate(time), 8, z.Evaluate(time)})) << time;
    }
}

class AnimationTest : public test::EngineTest {
protected:
    AnimationTest() {
        BoneHashNameHelper::Init();
        rig->restPose = MakeRef<ADE::SkeletonDataEntity>();
        rig->restPose->CopySkeleton(rig->rootBone());
        animator->avatar = rig;
        animator->setRuntimeAnimatorController(std::make_shared<VNRuntimeAnimatorController>());
        // The new controller already has a layer 0, so this one gets index 1, the layer whose
        // state the eye tests read.
        animator->runtimeAnimatorController()->AddLayer("Eyes Layer")->blendingMode =
            VNAnimatorLayerBlendingMode::Additive;
    }

    /// One second in which the hips' x goes from `from` to `to`.
    Ref<VNAnimationClip> Clip(const std::string& name, float from, float to, bool looping = false) {
        const Ref<VNAnimationClip> clip = MakeRef<VNAnimationClip>();
        clip->name = name;
        clip->length = 1;
        // 31 frames over one second put 1/30 s between frames, which is the width of the seam when
        // the clip loops.
        clip->frameCount = 31;
        clip->isLooping = looping;
        // On a straight line x is from + (to - from) * time, so an expected value can be worked
        // out by hand.
        clip->nodeCurves.push_back({"Hips", NameHash("Hips"), AnimationCurve::Linear(0, from, 1, to)});
        clip->setInitPose(rig->restPose);
        // The set keeps the clip alive: an animator state does not, as popping the clip from the
        // set stops it from posing. Callers may therefore drop the returned reference.
        set->clips.push_back(clip);
        return clip;
    }

    void Play(const Ref<VNAnimationClip>& clip, int layer = 0, float start = 0) {
        animator->GetLayer(layer)->stateMachine->AddState(
            std::make_shared<VNAnimatorState>(VNAnimatorState{clip.shared(), clip->name}));
        // The fade of 0.3 s matters when the layer is already playing something; on an idle layer
        // the clip counts in full from the first frame.
        animator->Play(clip->name, layer, start, 0.3f);
    }

    float HipsAfter(float seconds) {
        Frame(seconds);
        return rig->bone("Hips").localPosition().x;
    }

    /// The main clips that a manager starts in so many seconds.
    std::vector<std::string> Idle(ECAnimationManagerBase& manager, int seconds) {
        std::vector<std::string> started;
        // Assigning the list replaces any callbacks set before. The callback holds a reference to
        // the local vector, so it has to be removed before this method returns.
        animator->GetLayer(0)->stateMachine->OnSyncState = {[&](const std::string& name) { started.push_back(name); }};
        // Twenty frames of 0.05 s make one second, the length of each test clip. The manager is
        // updated ahead of the frame, so a clip it picks is started within that same frame.
        for (int frame = 0; frame < seconds * 20; ++frame) {
            manager.FrameUpdate();
            Frame(0.05f);
        }
        animator->GetLayer(0)->stateMachine->OnSyncState.clear();
        return started;
    }

    Handle<test::StandardRig> rig = test::StandardRig::Create();
    // Members are built in the order of declaration, and this one needs the rig's node, so it has
    // to stay below the rig.
    Handle<VNAnimator> animator = rig->node()->AddComponent<VNAnimator>();
    Ref<ADE::AvatarAnimationSetDataEntity> set = MakeRef<ADE::AvatarAnimationSetDataEntity>();
};

TEST_F(AnimationTest, LoopClosesItsSeamInOneFrameAndOtherClipsHoldTheirEnd) {
    // A start of 1.75 in a one-second loop is three quarters through the second round, hence 7.5.
    Play(Clip("loop", 0, 10, true), 0, 1.75f);
    EXPECT_NEAR(HipsAfter(0), 7.5f, 1e-4f);
    // The time is now 2.02, which is 0.02 s past the wrap. The seam lasts 1/30 s, so 0.6 of the
    // way from 10 back to 0 is done and x reads 4.
    EXPECT_NEAR(HipsAfter(0.27f), 4, 1e-3f);
    // At 2.10 the seam is over and the curve alone counts: 0.1 of the way to 10.
    EXPECT_NEAR(HipsAfter(0.08f), 1, 1e-3f);
    // Start and playing time add up to 2.1, yet 1.1 is expected: one whole round is dropped from
    // the count and the other is kept.
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).accumedTime, 1.1f, 1e-5f);

    animator->Stop();
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).shortNameHash, 0);
    Play(Clip("once", 0, 10));
    EXPECT_NEAR(HipsAfter(5), 10, 1e-4f);
}

TEST_F(AnimationTest, CrossfadeRunsOnTheLayersClock) {
    Play(Clip("a", 0, 0));
    Play(Clip("abandoned", 100, 100));
    // No frame passes between the three calls, so "b" takes the place of "abandoned" as the target
    // while "a" stays the source. Any trace of "abandoned" would show, as it holds x at 100.
    Play(Clip("b", 9, 9));
    // 0.1 s of the 0.3 s fade is a third of the way from 0 to 9.
    EXPECT_NEAR(HipsAfter(0.1f), 3, 1e-4f);
    animator->Pause();
    EXPECT_NEAR(HipsAfter(0.1f), 3, 1e-4f);
    animator->Resume();
    // The fade is still under way, so "b" counts as the next state. The full path hash is taken
    // over the layer's name and the state's name, joined without a separator.
    EXPECT_EQ(animator->GetNextAnimatorStateInfo(0).fullPathHash, NameHash("Base Layerb"));
    // 0.1 + 0.25 s exceeds the fade of 0.3 s, so "b" becomes the current state. Had the paused 0.1
    // s counted, the pose would have moved while paused.
    EXPECT_NEAR(HipsAfter(0.25f), 9, 1e-4f);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).shortNameHash, NameHash("b"));

    VNAnimator::setStopAtStartion(true);
    Play(Clip("frozen", 2, 50), 0, 0.5f);
    // Played normally from 0.5, the clip would reach 50 by now. It stays at its first value, 2,
    // whatever the start time, while the fade from "b" still runs to its end.
    EXPECT_NEAR(HipsAfter(0.5f), 2, 1e-4f);
}

TEST_F(AnimationTest, LaterLayerBlendsFromThePoseOrFromRestAndAReleasedClipPosesNothing) {
    Play(Clip("base", 10, 10));
    Play(Clip("over", 20, 20), 1);
    animator->SetLayerWeight(0, 0.2f);
    animator->SetLayerWeight(1, 0.2f);
    // The additive layer blends from the pose below: 10 + 0.2 * (20 - 10) = 12. The weight of 0.2
    // on layer 0 has no effect, or its 10 would have shrunk.
    EXPECT_NEAR(HipsAfter(0), 12, 1e-4f);
    animator->GetLayer(1)->blendingMode = VNAnimatorLayerBlendingMode::Override;
    // In Override mode the blend starts from the rest pose, whose hips x is 0, so 0.2 * 20 = 4 and
    // the base clip's 10 is lost.
    EXPECT_NEAR(HipsAfter(0), 4, 1e-4f);
    // The last clip in the set is "over". Its state stays in the layer but no longer finds a clip,
    // so layer 0 shows through unchanged.
    set->clips.pop_back();
    EXPECT_NEAR(HipsAfter(0), 10, 1e-4f);

    animator->setForcePoseSkeletonData(rig->restPose);
    // A forced pose wins over the layers, though "base" is still playing.
    EXPECT_EQ(HipsAfter(0), 0);
}

TEST_F(AnimationTest, NeckGoalTurnsInWorldSpaceAndFollowsARebuild) {
    rig->node()->setLocalEulerAngles({0, 90, 0});
    // The node's yaw of 90 degrees points the neck's forward to the right, and a further 90 about
    // the world's z turns right into up. About the bone's own z, the same turn would leave forward
    // where it was.
    animator->SetIKRotation(VNAnimator::IKGoal::Neck, engine::Euler(0, 0, 90));
    // The goal is set before the bones are rebuilt, so it has to act on the new neck bone and not
    // on the one it was set for.
    rig->Rebuild();
    Frames(2);
    EXPECT_TRUE(test::Near(rig->bone("Neck1").forward(), engine::kUp));
    animator->RemoveIKRotation(VNAnimator::IKGoal::Neck);
    Frame();
    EXPECT_TRUE(test::Near(rig->bone("Neck1").forward(), engine::kRight));
}

TEST_F(AnimationTest, ManagerNeverDrawsALastStateNorTwoUnusualClipsInARow) {
    for (const char* name : {"a", "b", "never", "unusual"})
        Clip(name, 0, 1);
    package.Write("resources/options.json", R"({"groups": [{"type": 0, "weight": 0.5, "states": ["a", "b", "never"]},
        {"type": 1, "weight": 0.5, "states": ["unusual"]}, {"type": 2, "weight": 1, "states": ["a", "b", "unusual"]}]})");
    // The same set is passed twice, so main and eye clips share their names, which lets the eye
    // layer be compared with the main clip below.
    const auto manager = ECGeneralAnimationManager::Create(animator, set, set, ECAnimationOptionsData::Load("options"));

    const std::vector<std::string> started = Idle(*manager, 40);
    // "never" stands last in a group of three and is not drawn, while "unusual" is the single
    // state of its group and still is. Forty seconds of one-second clips give enough draws to see
    // the other three.
    EXPECT_THAT(std::set(started.begin(), started.end()), ElementsAre("a", "b", "unusual"));
    EXPECT_NE(started.front(), "unusual");
    EXPECT_EQ(std::search_n(started.begin(), started.end(), 2, "unusual"), started.end());
    // The eye layer shows the clip with the main clip's name. Being last in the eye group does not
    // keep "unusual" from being matched this way.
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(1).shortNameHash, NameHash(started.back()));

    manager->PlayAndStopAtEnd("never");
    // A clip asked for by name is exempt from the rule on last states. It must start once and not
    // again, though five seconds would fit several rounds.
    EXPECT_THAT(Idle(*manager, 5), testing::Contains("never").Times(1));
    // The eye group does not list "never", so the eye layer cannot follow the main clip here.
    EXPECT_NE(animator->GetCurrentAnimatorStateInfo(1).shortNameHash, NameHash("never"));
    // The curve ends at 1, so the pose is still held at the end of the clip.
    EXPECT_NEAR(HipsAfter(0), 1, 1e-5f);
}

TEST_F(AnimationTest, WeightsLeaveRoomForNothingAndBoundEyeGroupsDecideAlone) {
    const auto group = [](float weight, std::vector<std::string> states, std::string mainClipName = {},
                          bool randomPlay = false) {
        return GroupOptionDesc{std::move(mainClipName), weight, GroupOptionEnum::Eye, std::move(states), randomPlay};
    };
    const GroupOptionDesc lone = group(0, {"a", "b"}), first = group(0.3f, {"a"}), second = group(0.3f, {"b"});
    // A weight of 0 does not stop a group that stands alone. Its last state "b" is left out of the
    // draw, which makes the result certain.
    EXPECT_EQ(ECGeneralAnimationManager::SelectState({&lone}), "a");
    int nothing = 0;
    for (int draw = 0; draw < 2000; ++draw)
        nothing += ECGeneralAnimationManager::SelectState({&first, &second}).empty();
    // Weights 0.3 and 0.3 leave 0.4 of the draws without a group. Over 2000 draws the share strays
    // by about 0.011 (one standard deviation), so 0.05 leaves ample margin.
    EXPECT_NEAR(nothing / 2000.0, 0.4, 0.05);

    for (const char* name : {"m", "x", "y"})
        Clip(name, 0, 1);
    // Each case gives the groups and the eye clip expected when the main clip is "m", or null for
    // none. A group bound to "m" shuts out the unbound ones even at weight 0. Without random play
    // a group serves only if it lists "m" itself; with it, a state is drawn, and "x" is certain
    // since the last one is left out. Of two groups bound to "m", the random one serves in either
    // order.
    const std::pair<std::vector<GroupOptionDesc>, const char*> cases[] = {
        {{group(1, {"m"}, "m")}, "m"},
        {{group(1, {"x", "y"}, "m", true)}, "x"},
        {{group(0, {"m"}, "m"), group(1, {"m"})}, nullptr},
        // Unbound to this clip, the first group that the draw reaches serves, whatever clip it goes with.
        {{group(1, {"x", "y"}, "other", true), group(1, {"m"})}, "x"},
        {{group(0, {"x"}, "other"), group(1, {"m"})}, "m"},
        {{group(1, {"x"})}, nullptr},
        {{group(1, {"m"}, "m"), group(1, {"x", "y"}, "m", true)}, "x"},
        {{group(1, {"x", "y"}, "m", true), group(0, {"m"}, "m")}, "x"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto options = std::make_shared<ECAnimationOptionsData>();
        options->groups = cases[i].first;
        const auto manager = ECGeneralAnimationManager::Create(animator, set, set, options);
        // Clears what the previous case left on the eye layer, so a hash of 0 afterwards means
        // that this case started nothing.
        animator->Stop();
        manager->PlayEyeAnimation("m");
        const char* expected = cases[i].second;
        EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(1).shortNameHash, expected ? NameHash(expected) : 0) << i;
    }
}

/// A skeleton twice over: one that an animator poses, and one posed by hand from the curves of its clips. The map
/// leaves out the arm, which holds the hand, and the prop, which holds nothing.
class PoseTest : public test::EngineTest {
protected:
    static constexpr const char* kBones[] = {"Root", "Hips", "Spine", "Head", "Arm", "Hand", "Prop", "Leg"};
    // Same index as the bone names. A parent has to come before its children, because the builder
    // looks it up among the bones already made.
    static constexpr const char* kParents[] = {"", "Root", "Hips", "Spine", "Spine", "Arm", "Spine", "Hips"};

    PoseTest() {
        restPose->CopySkeleton(animated.at(NameHash("Root")));
        animator->boneMap = animated;
        // The hand stays mapped while its parent does not, so its world pose has to pass through a
        // node that the animator leaves alone.
        for (const char* unmapped : {"Arm", "Prop"})
            animator->boneMap.erase(NameHash(unmapped));
        animator->rootBone = animated.at(NameHash("Root"));
        animator->setSkeletonData(restPose);
        animator->setRuntimeAnimatorController(std::make_shared<VNRuntimeAnimatorController>());
    }

    static BoneMap Skeleton(const Handle<Node>& holder) {
        BoneMap bones;
        for (std::size_t i = 0; i < std::size(kBones); ++i) {
            const std::string parent = kParents[i];
            const Handle<Node> bone = Node::Create(kBones[i], parent.empty() ? holder : bones.at(NameHash(parent)));
            // Position and angles depend on the index, so a mix-up of bones shows: the hand, index
            // 5, sits at x 0.5 with a pitch of 25 degrees.
            bone->setLocalPosition({0.1f * static_cast<float>(i), 0.2f, 0});
            bone->setLocalEulerAngles({5.0f * static_cast<float>(i), 10, 0});
            bones[NameHash(kBones[i])] = bone;
        }
        return bones;
    }

    /// Keys at `times`, on a wave with its slopes.
    static AnimationCurve Wave(std::vector<float> times, float phase, float size) {
        std::vector<engine::Keyframe> keys;
        for (const float time : times) {
            // The derivative of size * sin(5t + phase). With phase 0 and size 0.3, the key at time
            // 0 has value 0 and slope 1.5.
            const float slope = size * 5 * std::cos(5 * time + phase);
            keys.push_back({time, size * std::sin(5 * time + phase), slope, slope});
        }
        return AnimationCurve(std::move(keys));
    }

    /// Most bones keyed at the same times, the leg at times of its own, the head still and the root not at all.
    Ref<VNAnimationClip> Clip(const std::string& name, float phase) {
        const std::vector<float> shared = {0, 0.2f, 0.45f, 0.7f, 1};
        // Each call moves the phase on by 0.7, so no two of these channels share a curve. Braced
        // lists are evaluated from left to right, which fixes the phases: after twelve calls the
        // leg's curve gets the starting phase + 8.4.
        const auto wave = [&](float size) { return Wave(shared, phase += 0.7f, size); };
        const Ref<VNAnimationClip> clip = MakeRef<VNAnimationClip>();
        clip->name = name;
        clip->length = 1;
        clip->frameCount = 31;
        clip->nodeCurves = {
            {"Hips", NameHash("Hips"), wave(0.3f), wave(0.1f), wave(0.2f), wave(0.2f), wave(0.3f), wave(0.1f),
             AnimationCurve::Linear(0, 1, 1, 1)},
            {"Spine", NameHash("Spine"), {}, {}, {}, wave(0.4f), wave(0.2f), wave(0.3f), wave(0.5f)},
            {"Hand", NameHash("Hand"), wave(0.1f), {}, {}, {}, wave(0.6f), {}, {}},
            {"Head", NameHash("Head"), AnimationCurve::Linear(0, 0.3f, 1, 0.3f), {}, {}, {}, {}, {}, {}},
            {"Leg", NameHash("Leg"), {}, {}, {}, Wave({0, 0.3f, 0.65f, 1}, phase, 0.5f), {}, {}, {}},
        };
        clip->setInitPose(restPose);
        animator->GetLayer(0)->stateMachine->AddState(
            std::make_shared<VNAnimatorState>(VNAnimatorState{clip.shared(), name}));
        return clip;
    }

    /// What the bone's curves give at that time, with the rest pose in the channels that have none.
    static BonePose Expected(const VNAnimationClip& clip, const Node& restBone, float time) {
        const Vec3 position = restBone.localPosition();
        const Quat rotation = restBone.localRotation();
        // Starts from the rest pose in the order of the clip's channels: three for position, four
        // for rotation. The hand, for one, takes x and the second rotation channel from its curves
        // and keeps the other five.
        std::array<float, 7> values = {position.x, position.y, position.z, rotation.x,
                                       rotation.y, rotation.z, rotation.w};
        for (const VNAnimationClip::NodeCurve& node : clip.nodeCurves) {
            if (node.name != restBone.name())
                continue;
            for (std::size_t channel = 0; channel < values.size(); ++channel) {
                if (const AnimationCurve* curve = node.curves()[channel])
                    values[channel] = curve->Evaluate(time);
            }
        }
        return {{values[0], values[1], values[2]}, engine::MakeQuat(values[3], values[4], values[5], values[6])};
    }

    /// Poses the reference with `from` at `fromTime` faded by `fade` towards `to` at `toTime`, and compares.
    void ExpectPose(const VNAnimationClip& from, float fromTime, const VNAnimationClip* to = nullptr, float toTime = 0,
                    float fade = 0) {
        // Only mapped bones are written, each of them on every call, so nothing of an earlier pose
        // lingers. The arm and the prop keep what the test gave them by hand.
        for (const auto& [nameHash, bone] : animator->boneMap) {
            // Rest values come from a third skeleton that is not posed, since the other two have
            // moved by now.
            const Node& rest = *restBones.at(nameHash);
            BonePose pose = Expected(from, rest, fromTime);
            if (to) {
                const BonePose next = Expected(*to, rest, toTime);
                pose = {engine::Lerp(pose.position, next.position, fade),
                        engine::Lerp(pose.rotation, next.rotation, fade)};
            }
            reference.at(nameHash)->setLocalPosition(pose.position);
            reference.at(nameHash)->setLocalRotation(pose.rotation);
        }
        ExpectSame(*animated.at(NameHash("Root")), *reference.at(NameHash("Root")));
    }

    /// To a tenth of a millimetre and a hundredth of a degree, all the way down.
    static void ExpectSame(const Node& actual, const Node& expected) {
        const Mat4& matrix = actual.localToWorldMatrix();
        const Mat4& wanted = expected.localToWorldMatrix();
        // Column 3 of the matrix is the world position, so an error in a parent shows up in its
        // descendants as well.
        EXPECT_TRUE(test::Near(matrix[3], wanted[3], 1e-4f)) << actual.name();
        EXPECT_LT(engine::Angle(glm::quat_cast(engine::Mat3(matrix)), glm::quat_cast(engine::Mat3(wanted))), 0.01f)
            << actual.name();
        // A different count ends this call, which keeps the index below in range. Children are
        // paired by position, so a test has to add or move nodes in the same order on both
        // skeletons.
        ASSERT_EQ(actual.children().size(), expected.children().size());
        for (std::size_t i = 0; i < actual.children().size(); ++i)
            ExpectSame(*actual.children()[i], *expected.children()[i]);
    }

    /// Turns the unmapped arm of both skeletons, which the hand must follow.
    void TurnArm(float degrees) {
        for (const BoneMap* bones : {&animated, &reference})
            bones->at(NameHash("Arm"))->setLocalEulerAngles({0, 0, degrees});
    }

    Handle<VNAnimator> animator = Node::Create("animated")->AddComponent<VNAnimator>();
    // Hangs below the animator's node and therefore has to be declared after the animator.
    BoneMap animated = Skeleton(animator->node());
    BoneMap reference = Skeleton(Node::Create("reference"));
    /// The skeleton as it stood before any pose.
    const BoneMap restBones = Skeleton(Node::Create("rest"));
    Ref<ADE::SkeletonDataEntity> restPose = MakeRef<ADE::SkeletonDataEntity>();
};

TEST_F(PoseTest, BonesFollowTheCurvesOfAClipAndOfACrossfadeAndAllBelowThemFollow) {
    const Ref<VNAnimationClip> walk = Clip("walk", 0);
    const Ref<VNAnimationClip> wave = Clip("wave", 2);
    animator->Play("walk", 0, 0, 0);
    for (int frame = 1; frame <= 6; ++frame) {
        // Halfway through, an unmapped bone turns and a new node appears under the head; both must
        // be picked up while the clip plays on.
        if (frame == 4) {
            TurnArm(30);
            for (const BoneMap* bones : {&animated, &reference})
                Node::Create("Tag", bones->at(NameHash("Head")))->setLocalPosition({0, 0.1f, 0});
        }
        animator->Update(0.07f);
        ExpectPose(*walk, 0.07f * static_cast<float>(frame));
    }

    // The first crossfade of the two clips, from its first frame, and the frame that ends it: none allocates.
    animator->Play("wave", 0, 0, 0.4f);
    std::size_t allocations = 0;
    // Counts around the update alone, since turning the arm and comparing the skeletons may
    // allocate on their own.
    const auto update = [&](float step) {
        const std::size_t before = test::Allocations::Count();
        animator->Update(step);
        allocations += test::Allocations::Count() - before;
    };
    for (int frame = 1; frame <= 3; ++frame) {
        TurnArm(30 + 10.0f * static_cast<float>(frame));
        update(0.1f);
        const float faded = 0.1f * static_cast<float>(frame);
        // Both clips keep running during the fade: in its second frame "walk" is at 0.62, "wave"
        // at 0.2, and the blend is half done.
        ExpectPose(*walk, 0.42f + faded, wave.get(), faded, faded / 0.4f);
    }
    update(0.02f);
    // The fade stands at 0.32 s and this step takes it to 0.42, past its end at 0.4, so the frame
    // that drops "walk" is counted too.
    update(0.1f);
    EXPECT_EQ(allocations, 0u);
    ExpectPose(*wave, 0.42f);

    // A setter on a posed bone and on the node above the skeleton: all below read right until the next pose.
    for (const BoneMap* bones : {&animated, &reference}) {
        bones->at(NameHash("Spine"))->setLocalEulerAngles({0, 20, 0});
        bones->at(NameHash("Root"))->parent()->setLocalPosition({0, 1, 0});
    }
    // No update has run since the setters, so the world matrices must be right from the setters
    // alone.
    ExpectSame(*animated.at(NameHash("Root")), *reference.at(NameHash("Root")));
}

TEST_F(PoseTest, NodesThatComeAndGoBesideTheBonesCostThePoseNothing) {
    const Ref<VNAnimationClip> walk = Clip("walk", 0);
    animator->Play("walk", 0, 0, 0);
    // The first pose after starting a clip is left out of the count.
    animator->Update(0.05f);
    const Handle<Node> panel = Node::Create("panel");
    for (int frame = 2; frame <= 5; ++frame) {
        // A garment beside the skeleton, and a panel's parts elsewhere.
        const Handle<Node> garment = Node::Create("garment", animator->node());
        Node::Create("part", panel);
        // Taken after the new nodes are made, so only the cost of the update remains.
        const std::size_t before = test::Allocations::Count();
        animator->Update(0.05f);
        EXPECT_EQ(test::Allocations::Count() - before, 0u) << frame;
        ExpectPose(*walk, 0.05f * static_cast<float>(frame));
        // The garment hangs beside the root and not below it, so the comparison does not meet it;
        // the next frame makes another.
        DestroyImmediate(garment);
    }
    // A bone that moves elsewhere is posed where it is now.
    animated.at(NameHash("Hand"))->SetParent(animated.at(NameHash("Spine")), false);
    // The reference moves in the same way, so the hand's local pose now applies directly below the
    // spine on both sides.
    reference.at(NameHash("Hand"))->SetParent(reference.at(NameHash("Spine")), false);
    animator->Update(0.05f);
    ExpectPose(*walk, 0.3f);
}

/// A file whose body a test writes field by field.
template <class Body>
Ref<AIO::Stream> File(std::string_view tag, std::uint32_t version, Body body) {
    // The body goes between the file's begin and end calls, so a test can write field values that
    // the regular writer would not produce.
    Ref<AIO::Stream> stream = MakeRef<AIO::Stream>();
    AIO::ABinaryWriter writer(*stream);
    writer.BeginFile(tag, version);
    body(writer);
    writer.EndFile();
    writer.Close();
    return stream;
}

TEST_F(AnimationTest, ClipFilesOfBothVersionsLoadAndABadNodeCountIsRefused) {
    // The loaded clip is not in the set, so this local has to keep it alive while it plays.
    // Halfway from 2 to 4 gives the 3 below.
    const auto copy =
        ABase::Utility::ReadFromFileBytes<VNAnimationClip>(ABase::Utility::WriteToDataChunk(*Clip("copy", 2, 4)));
    Play(copy);
    EXPECT_NEAR(HipsAfter(0.5f), 3, 1e-4f);

    const auto version0 = [](std::int32_t nodeCount) {
        return ABase::Utility::ReadFromFileBytes<VNAnimationClip>(*File("vnclip__", 0, [&](AIO::ABinaryWriter& writer) {
            writer.WriteObsolete("old");
            writer.Write(2.0f);
            writer.Write(25.0f);
            writer.Write(51);
            writer.Write(true);
            // Nothing follows the count, so any count above 0 promises nodes that the file does
            // not hold.
            writer.Write(nodeCount);
        }));
    };
    // The fields agree with each other: 1 / 25 and 2 s over the 50 steps between 51 frames both
    // give 0.04.
    EXPECT_FLOAT_EQ(version0(0)->frameTime(), 0.04f);
    // Without nodes there is still an init pose to ask, one with no bones.
    EXPECT_EQ(version0(0)->initPose()->boneCount(), 0);
    EXPECT_THROW(version0(-1), engine::Error);
    // A huge count must end in the engine's own error, just like a negative one.
    EXPECT_THROW(version0(1 << 30), engine::Error);
}

TEST_F(AnimationTest, OptionFileDropsEmptyGroupsAndRefusesACountBeyondItsData) {
    const auto options = [](std::vector<std::int32_t> stateCounts) {
        return ABase::Utility::ReadFromFileBytes<ECAnimationOptionsData>(
            *File("aniopt__", 0, [&](AIO::ABinaryWriter& writer) {
                writer.WriteCount(stateCounts.size());
                // Each group is a type, a weight and a state count, with no states after it.
                for (const std::int32_t count : stateCounts) {
                    writer.Write(2);
                    writer.Write(0.5f);
                    writer.Write(count);
                }
            }));
    };
    // Neither count raises an error, but the two are told apart: one of the two groups remains.
    EXPECT_EQ(options({0, -1})->groups.size(), 1u);
    // The largest 32-bit count, with no data behind it, is an error and not an empty group.
    EXPECT_THROW(options({0x7FFFFFFF}), engine::Error);
}

} // namespace
