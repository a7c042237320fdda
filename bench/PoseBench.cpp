// Poses a skeleton through to its world matrices with the animator, and with a plain loop written for speed, many poses
// a turn each, turn by turn, in processor time of this thread. "ours/plain" should stay at or below 1.3, and
// "allocations" at 0, as the "allocations in frames" of the sample scene, counted on the animator's own updates inside
// its frames, in one clip and through a crossfade, while nodes come and go. The synthetic rig's
// bones all share their key times; `PoseSampleIdle` poses "avatar-1" of the sample in the idle clip that she plays,
// whose bones have keys of their own or none that move. It needs the target "sample".

#include "avatar/AvatarEx.h"
#include "avatar/animation/VNAnimationClip.h"
#include "avatar/animation/VNAnimator.h"
#include "bench/PlainPose.h"
#include "bench/SampleFolder.h"
#include "bench/Stopwatch.h"
#include "document/entities/SkeletonDataEntity.h"
#include "engine/base/NameHash.h"
#include "engine/base/Time.h"
#include "engine/frame/Engine.h"
#include "engine/scene/Node.h"
#include "tests/support/Allocations.h"
#include "tools/scene/SampleScene.h"
#include "wardrobe/ECAvatarManager.h"

#include <map>
#include <optional>
#include <set>

namespace {

constexpr int kBones = 141;
constexpr int kKeys = 121;
constexpr float kFrameRate = 30;
constexpr float kStep = 1.0f / 60;
constexpr int kPosesPerTurn = 64;
constexpr float kFade = 0.5f;
/// The animator's crossfade is held near `kFade` through a run: it fades over this long, and starts halfway.
constexpr float kFadeSeconds = 1e4f;
/// Frames of the sample scene in which posing is counted for allocations.
constexpr int kRealFrames = 20;

/// Limbs of eight bones, each hanging from the root.
int ParentOf(int bone) {
    return bone % 8 == 1 ? 0 : bone - 1;
}

BonePose KeyOf(int clip, int bone, int key) {
    const float phase = static_cast<float>(bone + key + 7 * clip) / 10;
    return {{0.1f, 0.01f * std::sin(phase), 0}, engine::Euler(20 * std::sin(phase), 10 * std::cos(phase), 5 + clip)};
}

plain::Affine Identity() {
    return {{plain::Lanes{1, 0, 0, 0}, plain::Lanes{0, 1, 0, 0}, plain::Lanes{0, 0, 1, 0}, plain::Lanes{0, 0, 0, 1}}};
}

/// The synthetic rig as the yardstick poses it: one clip, or two sampled at the same time and blended.
class PlainSkeleton {
public:
    explicit PlainSkeleton(int clips) : m_skeleton(Bones(), kBones, Identity()) {
        for (int index = 0; index < clips; ++index) {
            plain::Clip& clip = m_clips.emplace_back(kBones, kKeys, kFrameRate);
            for (int key = 0; key < kKeys; ++key) {
                for (int bone = 0; bone < kBones; ++bone) {
                    const BonePose pose = KeyOf(index, bone, key);
                    clip.SetKey(key, bone, {pose.position.x, pose.position.y, pose.position.z},
                                {pose.rotation.x, pose.rotation.y, pose.rotation.z, pose.rotation.w});
                }
            }
        }
        for (std::vector<plain::Lanes>& sample : m_samples)
            sample.resize(7 * ((kBones + 3) / 4));
    }

    float Pose() {
        m_frame = engine::Repeat(m_frame + kStep * kFrameRate, kKeys - 1);
        const float time = m_frame / kFrameRate;
        m_clips[0].Sample(time, m_samples[0]);
        if (m_clips.size() > 1) {
            m_clips[1].Sample(time, m_samples[1]);
            plain::Blend(m_samples[0], m_samples[1], kFade, m_samples[0]);
        }
        return m_skeleton.Pose(m_samples[0]);
    }

private:
    static std::vector<plain::Skeleton::Bone> Bones() {
        std::vector<plain::Skeleton::Bone> bones(kBones);
        for (int bone = 0; bone < kBones; ++bone)
            bones[bone] = {.parent = bone == 0 ? -1 : ParentOf(bone), .channel = bone};
        return bones;
    }

    std::vector<plain::Clip> m_clips;
    std::vector<plain::Lanes> m_samples[2];
    plain::Skeleton m_skeleton;
    float m_frame = 0;
};

VNAnimationClip::NodeCurve CurvesOf(int clip, int bone, const std::string& name) {
    std::array<std::vector<engine::Keyframe>, 7> keys;
    for (int key = 0; key < kKeys; ++key) {
        const BonePose pose = KeyOf(clip, bone, key);
        for (int channel = 0; channel < 7; ++channel)
            keys[channel].push_back({static_cast<float>(key) / kFrameRate,
                                     channel < 3 ? pose.position[channel] : pose.rotation[channel - 3]});
    }
    const auto curve = [&](int channel) { return engine::AnimationCurve(keys[channel]); };
    return {name, engine::NameHash(name), curve(0), curve(1), curve(2), curve(3), curve(4), curve(5), curve(6)};
}

class AnimatedSkeleton {
public:
    explicit AnimatedSkeleton(int clips) {
        for (int bone = 0; bone < kBones; ++bone) {
            const std::string name = fmt::format("bone{}", bone);
            m_bones.push_back(Node::Create(name, bone == 0 ? m_animator->node() : m_bones[ParentOf(bone)]));
            m_animator->boneMap[engine::NameHash(name)] = m_bones.back();
        }
        m_animator->rootBone = m_bones.front();
        m_animator->setRuntimeAnimatorController(std::make_shared<VNRuntimeAnimatorController>());
        for (int index = 0; index < clips; ++index) {
            const Ref<VNAnimationClip> clip = m_clips.emplace_back(MakeRef<VNAnimationClip>());
            for (int bone = 0; bone < kBones; ++bone)
                clip->nodeCurves.push_back(CurvesOf(index, bone, m_bones[bone]->name()));
            clip->length = (kKeys - 1) / kFrameRate;
            clip->isLooping = true;
            clip->setInitPose(MakeRef<ADE::SkeletonDataEntity>());
            clip->initPose()->CopySkeleton(m_bones.front());
            const std::string name = fmt::format("clip{}", index);
            m_animator->GetLayer(0)->stateMachine->AddState(
                std::make_shared<VNAnimatorState>(VNAnimatorState{clip.shared(), name}));
            m_animator->Play(name, 0, 0, kFadeSeconds);
        }
        m_animator->setSkeletonData(m_clips.front()->initPose());
        if (clips > 1)
            m_animator->Update(kFade * kFadeSeconds);
        Pose();
    }

    float Pose() {
        m_animator->Update(kStep);
        float sum = 0;
        for (const Handle<Node>& bone : m_bones)
            sum += bone->localToWorldMatrix()[3].x;
        return sum;
    }

private:
    engine::Engine m_engine{{}};
    Handle<VNAnimator> m_animator = Node::Create()->AddComponent<VNAnimator>();
    std::vector<Ref<VNAnimationClip>> m_clips;
    std::vector<Handle<Node>> m_bones;
};

void PoseSkeleton(benchmark::State& state, int clips) {
    AnimatedSkeleton animated(clips);
    PlainSkeleton plain(clips);
    double ours = 0;
    double baseline = 0;
    std::size_t allocations = 0;
    for ([[maybe_unused]] const auto iteration : state) {
        const std::size_t before = test::Allocations::Count();
        ours += ThreadSecondsOf(kPosesPerTurn, [&] { return animated.Pose(); });
        allocations += test::Allocations::Count() - before;
        baseline += ThreadSecondsOf(kPosesPerTurn, [&] { return plain.Pose(); });
    }
    const double bones = static_cast<double>(state.iterations()) * kPosesPerTurn * kBones;
    state.counters["ours/plain"] = ours / baseline;
    state.counters["ours ns/bone"] = ours / bones * 1e9;
    state.counters["plain ns/bone"] = baseline / bones * 1e9;
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK_CAPTURE(PoseSkeleton, OneClip, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PoseSkeleton, Crossfade, 2)->Unit(benchmark::kMicrosecond);

plain::Affine ToAffine(const Mat4& matrix) {
    plain::Affine affine;
    for (int column = 0; column < 4; ++column)
        affine.columns[column] = plain::Lanes{matrix[column].x, matrix[column].y, matrix[column].z, matrix[column].w};
    return affine;
}

/// The yardstick over a real rig and clip: the bones that the animator poses, parents first, each either moved by the
/// clip, whose curves are sampled at its frame rate into keys of all the moved bones, or fixed at its local transform.
class PlainRig {
public:
    PlainRig(const BoneMap& bones, const VNAnimationClip& clip) {
        // Parents first: a bone comes after every bone of the map above it.
        std::set<const Node*> mapped;
        for (const auto& [hash, node] : bones)
            mapped.insert(node.get());
        std::vector<std::pair<int, const Node*>> byDepth;
        for (const Node* node : mapped) {
            int depth = 0;
            for (const Node* above = node->parent().get(); above; above = above->parent().get())
                ++depth;
            byDepth.emplace_back(depth, node);
        }
        std::ranges::sort(byDepth);
        std::map<const Node*, int> index;
        std::map<std::int32_t, int> byHash;
        std::vector<plain::Skeleton::Bone> rig;
        for (const auto& [depth, node] : byDepth) {
            index[node] = static_cast<int>(m_nodes.size());
            byHash[engine::NameHash(node->name())] = static_cast<int>(m_nodes.size());
            plain::Skeleton::Bone& bone = rig.emplace_back();
            const Node* above = node->parent().get();
            while (above && !mapped.contains(above))
                above = above->parent().get();
            bone.parent = above ? index.at(above) : -1;
            bone.local = ToAffine(engine::TRS(node->localPosition(), node->localRotation(), node->localScale()));
            std::copy_n(&node->localScale().x, 3, bone.scale);
            m_nodes.push_back(node);
        }
        plain::Affine top = Identity();
        if (!m_nodes.empty() && m_nodes.front()->parent())
            top = ToAffine(m_nodes.front()->parent()->localToWorldMatrix());
        // The moved bones, each sampled where the clip gives curves, at its rest value elsewhere.
        std::vector<const VNAnimationClip::NodeCurve*> curves;
        std::vector<int> moved;
        for (const VNAnimationClip::NodeCurve& curve : clip.nodeCurves) {
            const auto found = byHash.find(curve.nameHash);
            if (found == byHash.end() || rig[found->second].channel >= 0)
                continue;
            rig[found->second].channel = static_cast<int>(moved.size());
            moved.push_back(found->second);
            curves.push_back(&curve);
        }
        m_moved = moved.size();
        const int frames = std::max(2, static_cast<int>(std::lround(clip.length * clip.frameRate)) + 1);
        m_clip.emplace(static_cast<int>(std::max<std::size_t>(m_moved, 1)), frames, clip.frameRate);
        for (int frame = 0; frame < frames; ++frame) {
            const float time = std::min(static_cast<float>(frame) / clip.frameRate, clip.length);
            for (std::size_t slot = 0; slot < m_moved; ++slot) {
                const Node& node = *m_nodes[moved[slot]];
                const VNAnimationClip::NodeCurve& curve = *curves[slot];
                const auto value = [&](const std::optional<engine::AnimationCurve>& channel, float rest) {
                    return channel && channel->length() > 0 ? channel->Evaluate(time) : rest;
                };
                const Vec3& p = node.localPosition();
                const Quat& r = node.localRotation();
                const Quat q = glm::normalize(Quat(value(curve.rotateW, r.w), value(curve.rotateX, r.x),
                                                   value(curve.rotateY, r.y), value(curve.rotateZ, r.z)));
                m_clip->SetKey(
                    frame, static_cast<int>(slot),
                    {value(curve.translateX, p.x), value(curve.translateY, p.y), value(curve.translateZ, p.z)},
                    {q.x, q.y, q.z, q.w});
            }
        }
        m_sample.resize(7 * ((m_clip->bones() + 3) / 4));
        m_skeleton.emplace(rig, m_clip->bones(), top);
    }

    std::size_t bones() const { return m_nodes.size(); }
    std::size_t moved() const { return m_moved; }

    float Pose() {
        m_frame = engine::Repeat(m_frame + kStep * m_clip->frameRate(), static_cast<float>(m_clip->keys() - 1));
        m_clip->Sample(m_frame / m_clip->frameRate(), m_sample);
        return m_skeleton->Pose(m_sample);
    }

private:
    std::vector<const Node*> m_nodes;
    std::size_t m_moved = 0;
    std::optional<plain::Clip> m_clip;
    std::vector<plain::Lanes> m_sample;
    std::optional<plain::Skeleton> m_skeleton;
    float m_frame = 0;
};

struct PoseScratch : SampleScratch {
    PoseScratch() : SampleScratch(SampleFolder() / "server", "pose-bench") {}
};

/// "avatar-1" of the sample on screen, standing in the clip that she plays first.
class SampleIdle : private PoseScratch, public SampleScene {
public:
    SampleIdle() : SampleScene({.package = SampleFolder() / "package", .serverData = server(), .moduleData = data()}) {}
};

/// The bones of a clip whose keys fall at other times than most, and those that never move.
std::pair<int, int> OwnTimesAndStill(const VNAnimationClip& clip) {
    std::map<std::vector<float>, int> shared;
    std::vector<std::vector<float>> times;
    int still = 0;
    for (const VNAnimationClip::NodeCurve& curve : clip.nodeCurves) {
        std::set<float> keys;
        bool moves = false;
        for (const engine::AnimationCurve* channel : curve.curves()) {
            if (!channel)
                continue;
            for (const engine::Keyframe& key : channel->keys()) {
                keys.insert(key.time);
                moves = moves || key.value != channel->keys().front().value;
            }
        }
        if (!moves) {
            ++still;
            continue;
        }
        ++shared[times.emplace_back(keys.begin(), keys.end())];
    }
    int most = 0;
    for (const auto& [keys, count] : shared)
        most = std::max(most, count);
    return {static_cast<int>(times.size()) - most, still};
}

/// Runs an animator in the frame's update pass in place of the engine, with the frame's step, and counts what each of
/// its updates asks of the heap on this thread. Its node is made after the module's, so it updates after them.
class CountedPosing final : public engine::Component {
public:
    Handle<VNAnimator> animator;
    std::size_t allocations = 0;
    int updates = 0;

protected:
    void Update() override {
        const std::size_t before = test::Allocations::Count();
        animator->Update(engine::Time::deltaTime());
        allocations += test::Allocations::Count() - before;
        ++updates;
    }
};

struct InFrameAllocations {
    std::size_t oneClip = 0;
    std::size_t crossfade = 0;
    std::size_t fadeEnd = 0;
    std::size_t fadeBack = 0;
    bool faded = false;
};

/// What posing allocates inside frames of the scene: in one clip, then through a crossfade to another state and the
/// frames after it, and through a crossfade back and the frames after that, while nodes come and go beside the bones
/// and elsewhere, as garments and panels do.
InFrameAllocations CountInFrames(SampleScene& scene, const AvatarEx& avatar, const Handle<VNAnimator>& animator) {
    const std::shared_ptr<VNAnimatorStateMachine>& machine = animator->GetLayer(0)->stateMachine;
    const VNAnimatorStateMachine::StatePtr playing = machine->GetCurrState();
    VNAnimatorStateMachine::StatePtr other;
    for (const VNAnimatorStateMachine::StatePtr& state : machine->states) {
        if (state != playing && state->clip)
            other = state;
    }
    // A clip of its own, or the same clip under another name, started elsewhere in it.
    if (!other && playing && playing->clip) {
        other = std::make_shared<VNAnimatorState>(VNAnimatorState{playing->clip, "counted-fade"});
        machine->AddState(other);
    }
    InFrameAllocations counted;
    if (!other)
        return counted;
    const Handle<CountedPosing> posing = Node::Create("counted posing")->AddComponent<CountedPosing>();
    posing->animator = animator;
    animator->setEnabled(false);
    const Handle<Node> panel = Node::Create("panel");
    const auto frames = [&](int count) {
        const std::size_t before = posing->allocations;
        for (int frame = 0; frame < count; ++frame) {
            const Handle<Node> garment = Node::Create("garment", avatar.node());
            const Handle<Node> beside = Node::Create("beside", animator->rootBone->parent());
            Node::Create("part", panel);
            scene.Frame();
            engine::DestroyImmediate(garment);
            engine::DestroyImmediate(beside);
        }
        return posing->allocations - before;
    };
    // The first frames take the new component and the first changes of the hierarchy.
    frames(2);
    counted.oneClip = frames(kRealFrames);
    constexpr float kInFrameFade = 0.6f;
    const int fadeFrames = static_cast<int>(kInFrameFade / SampleScene::kFrameTime) - 2;
    animator->Play(other->name, 0, 0.5f, kInFrameFade);
    counted.crossfade = frames(fadeFrames);
    counted.faded = machine->GetNextState() == other;
    counted.fadeEnd = frames(kRealFrames);
    counted.faded = counted.faded && machine->GetCurrState() == other;
    // And back, with the same two clips.
    animator->Play(playing->name, 0, 0, kInFrameFade);
    counted.fadeBack = frames(fadeFrames + kRealFrames);
    counted.faded = counted.faded && machine->GetCurrState() == playing;
    animator->setEnabled(true);
    engine::DestroyImmediate(posing->node());
    engine::DestroyImmediate(panel);
    return counted;
}

void PoseSampleIdle(benchmark::State& state) {
    if (!std::filesystem::exists(SampleFolder() / "package")) {
        state.SkipWithError("build the target \"sample\" first");
        return;
    }
    SampleIdle scene;
    const Handle<AvatarEx> avatar = ECAvatarManager::mainAvatar();
    const Handle<VNAnimator> animator = avatar ? avatar->animator() : nullptr;
    const VNAnimationClip* clip =
        animator && animator->layerCount() > 0 ? animator->GetLayer(0)->stateMachine->current().clip() : nullptr;
    if (!clip) {
        state.SkipWithError("the sample's avatar plays no clip");
        return;
    }
    const BoneMap& bones = avatar->allBoneMap();
    PlainRig plain(bones, *clip);
    std::vector<Handle<Node>> moved;
    for (const VNAnimationClip::NodeCurve& curve : clip->nodeCurves) {
        if (const auto found = bones.find(curve.nameHash); found != bones.end())
            moved.push_back(found->second);
    }
    const auto ours = [&] {
        animator->Update(kStep);
        float sum = 0;
        for (const Handle<Node>& bone : moved)
            sum += bone->localToWorldMatrix()[3].x;
        return sum;
    };
    ours();
    plain.Pose();
    const InFrameAllocations inFrames = CountInFrames(scene, *avatar, animator);
    if (!inFrames.faded) {
        state.SkipWithError("the sample's avatar has no clip to fade to");
        return;
    }
    double oursSeconds = 0;
    double baseline = 0;
    std::size_t allocations = 0;
    for ([[maybe_unused]] const auto iteration : state) {
        const std::size_t before = test::Allocations::Count();
        oursSeconds += ThreadSecondsOf(kPosesPerTurn, ours);
        allocations += test::Allocations::Count() - before;
        baseline += ThreadSecondsOf(kPosesPerTurn, [&] { return plain.Pose(); });
    }
    const double posed = static_cast<double>(state.iterations()) * kPosesPerTurn * static_cast<double>(plain.bones());
    const auto [ownTimes, still] = OwnTimesAndStill(*clip);
    state.counters["ours/plain"] = oursSeconds / baseline;
    state.counters["ours ns/bone"] = oursSeconds / posed * 1e9;
    state.counters["plain ns/bone"] = baseline / posed * 1e9;
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["allocations in frames, one clip"] = static_cast<double>(inFrames.oneClip);
    state.counters["allocations in frames, crossfade"] = static_cast<double>(inFrames.crossfade);
    state.counters["allocations in frames, end of the crossfade"] = static_cast<double>(inFrames.fadeEnd);
    state.counters["allocations in frames, crossfade back"] = static_cast<double>(inFrames.fadeBack);
    state.counters["bones"] = static_cast<double>(plain.bones());
    state.counters["clip bones"] = static_cast<double>(clip->nodeCurves.size());
    state.counters["still bones"] = still;
    state.counters["own-time bones"] = ownTimes;
}
BENCHMARK(PoseSampleIdle)->Unit(benchmark::kMicrosecond);

} // namespace
