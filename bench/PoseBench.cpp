// Poses a skeleton through to its world matrices with the animator, and with a plain loop that interpolates and
// composes as many bones, turn by turn. "ours/plain" should stay at or below 4, and "allocations" at 0.

#include "avatar/animation/VNAnimationClip.h"
#include "avatar/animation/VNAnimator.h"
#include "bench/Stopwatch.h"
#include "document/entities/SkeletonDataEntity.h"
#include "engine/base/NameHash.h"
#include "engine/frame/Engine.h"
#include "engine/scene/Node.h"
#include "tests/support/Allocations.h"

namespace {

constexpr int kBones = 120;
constexpr int kKeys = 121;
constexpr float kFrameRate = 30;
constexpr float kStep = 1.0f / 60;

/// Limbs of eight bones, each hanging from the root.
int ParentOf(int bone) {
    return bone % 8 == 1 ? 0 : bone - 1;
}

BonePose KeyOf(int bone, int key) {
    const float phase = static_cast<float>(bone + key) / 10;
    return {{0.1f, 0.01f * std::sin(phase), 0}, engine::Euler(20 * std::sin(phase), 10 * std::cos(phase), 5)};
}

class PlainSkeleton {
public:
    PlainSkeleton() : m_world(kBones) {
        for (int key = 0; key < kKeys; ++key) {
            for (int bone = 0; bone < kBones; ++bone)
                m_keys.push_back(KeyOf(bone, key));
        }
    }

    const Mat4& Pose() {
        m_frame = engine::Repeat(m_frame + kStep * kFrameRate, kKeys - 1);
        const BonePose* from = &m_keys[static_cast<std::size_t>(m_frame) * kBones];
        const BonePose* to = from + kBones;
        const float t = glm::fract(m_frame);
        for (int bone = 0; bone < kBones; ++bone) {
            const Mat4 local = engine::TRS(glm::mix(from[bone].position, to[bone].position, t),
                                           engine::Lerp(from[bone].rotation, to[bone].rotation, t), Vec3(1));
            m_world[bone] = bone == 0 ? local : m_world[ParentOf(bone)] * local;
        }
        return m_world.back();
    }

private:
    std::vector<BonePose> m_keys;
    std::vector<Mat4> m_world;
    float m_frame = 0;
};

VNAnimationClip::NodeCurve CurvesOf(int bone, const std::string& name) {
    std::array<std::vector<engine::Keyframe>, 7> keys;
    for (int key = 0; key < kKeys; ++key) {
        const BonePose pose = KeyOf(bone, key);
        for (int channel = 0; channel < 7; ++channel)
            keys[channel].push_back({static_cast<float>(key) / kFrameRate,
                                     channel < 3 ? pose.position[channel] : pose.rotation[channel - 3]});
    }
    const auto curve = [&](int channel) { return engine::AnimationCurve(keys[channel]); };
    return {name, engine::NameHash(name), curve(0), curve(1), curve(2), curve(3), curve(4), curve(5), curve(6)};
}

class AnimatedSkeleton {
public:
    explicit AnimatedSkeleton(bool crossfading) {
        for (int bone = 0; bone < kBones; ++bone) {
            const std::string name = fmt::format("bone{}", bone);
            m_bones.push_back(Node::Create(name, bone == 0 ? m_animator->node() : m_bones[ParentOf(bone)]));
            m_animator->boneMap[engine::NameHash(name)] = m_bones.back();
            m_clip->nodeCurves.push_back(CurvesOf(bone, name));
        }
        m_clip->length = (kKeys - 1) / kFrameRate;
        m_clip->isLooping = true;
        m_clip->setInitPose(MakeRef<ADE::SkeletonDataEntity>());
        m_clip->initPose()->CopySkeleton(m_bones.front());

        m_animator->rootBone = m_bones.front();
        m_animator->setSkeletonData(m_clip->initPose());
        m_animator->setRuntimeAnimatorController(std::make_shared<VNRuntimeAnimatorController>());
        m_animator->GetLayer(0)->stateMachine->AddState(
            std::make_shared<VNAnimatorState>(VNAnimatorState{m_clip.shared(), "idle"}));
        m_animator->Play("idle", 0, 0, 0);
        if (crossfading)
            m_animator->Play("idle", 0, 0.5f, 1e9f);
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
    Ref<VNAnimationClip> m_clip = MakeRef<VNAnimationClip>();
    std::vector<Handle<Node>> m_bones;
};

void PoseSkeleton(benchmark::State& state, bool crossfading) {
    AnimatedSkeleton animated(crossfading);
    PlainSkeleton plain;
    double ours = 0;
    double baseline = 0;
    std::size_t allocations = 0;
    for ([[maybe_unused]] const auto iteration : state) {
        const std::size_t before = test::Allocations::Count();
        ours += SecondsOf([&] { return animated.Pose(); });
        allocations += test::Allocations::Count() - before;
        baseline += SecondsOf([&] { return plain.Pose(); });
    }
    state.counters["ours/plain"] = ours / baseline;
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK_CAPTURE(PoseSkeleton, OneClip, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PoseSkeleton, Crossfade, true)->Unit(benchmark::kMicrosecond);

} // namespace
