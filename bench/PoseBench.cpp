// Poses a skeleton through to its world matrices with the animator, and with a plain loop written for speed, many poses
// a turn each, turn by turn, in processor time of this thread. "ours/plain" should stay at or below 1.3, and
// "allocations" at 0.

#include "avatar/animation/VNAnimationClip.h"
#include "avatar/animation/VNAnimator.h"
#include "bench/Stopwatch.h"
#include "document/entities/SkeletonDataEntity.h"
#include "engine/base/NameHash.h"
#include "engine/frame/Engine.h"
#include "engine/scene/Node.h"
#include "tests/support/Allocations.h"

namespace {

constexpr int kBones = 141;
constexpr int kKeys = 121;
constexpr float kFrameRate = 30;
constexpr float kStep = 1.0f / 60;
constexpr int kPosesPerTurn = 64;
constexpr float kFade = 0.5f;

/// Limbs of eight bones, each hanging from the root.
int ParentOf(int bone) {
    return bone % 8 == 1 ? 0 : bone - 1;
}

BonePose KeyOf(int clip, int bone, int key) {
    const float phase = static_cast<float>(bone + key + 7 * clip) / 10;
    return {{0.1f, 0.01f * std::sin(phase), 0}, engine::Euler(20 * std::sin(phase), 10 * std::cos(phase), 5 + clip)};
}

/// Rows of a 3 x 4 affine matrix: rotation and scale, with the translation in w.
struct Affine {
    Vec4 rows[3];
};

Affine Multiply(const Affine& a, const Affine& b) {
    Affine product;
    for (int r = 0; r < 3; ++r) {
        const Vec4& row = a.rows[r];
        product.rows[r] = row.x * b.rows[0] + row.y * b.rows[1] + row.z * b.rows[2] + Vec4(0, 0, 0, row.w);
    }
    return product;
}

Affine FromTranslationRotation(const float* t, const float* q) {
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    return {{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y), t[0]},
             {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x), t[1]},
             {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y), t[2]}}};
}

/// The way a runtime written for speed poses: each key of a clip holds the translations of all bones, then their
/// rotations; a pose blends them as arrays and composes 3 x 4 matrices in one pass, parents first.
class PlainSkeleton {
public:
    explicit PlainSkeleton(int clips) : m_clips(clips) {
        for (int clip = 0; clip < clips; ++clip) {
            for (int key = 0; key < kKeys; ++key) {
                Slice& slice = m_keys.emplace_back();
                for (int bone = 0; bone < kBones; ++bone) {
                    const BonePose pose = KeyOf(clip, bone, key);
                    std::copy_n(&pose.position.x, 3, &slice.translations[3 * bone]);
                    const float rotation[] = {pose.rotation.x, pose.rotation.y, pose.rotation.z, pose.rotation.w};
                    std::copy_n(rotation, 4, &slice.rotations[4 * bone]);
                }
            }
        }
    }

    float Pose() {
        m_frame = engine::Repeat(m_frame + kStep * kFrameRate, kKeys - 1);
        const auto key = static_cast<std::size_t>(m_frame);
        const float t = glm::fract(m_frame);
        for (int clip = 0; clip < m_clips; ++clip) {
            const Slice& from = m_keys[clip * kKeys + key];
            Interpolate(from, (&from)[1], t, m_sampled[clip]);
        }
        if (m_clips > 1)
            Interpolate(m_sampled[0], m_sampled[1], kFade, m_sampled[0]);
        const Slice& local = m_sampled[0];
        float sum = 0;
        for (int bone = 0; bone < kBones; ++bone) {
            const Affine matrix = FromTranslationRotation(&local.translations[3 * bone], &local.rotations[4 * bone]);
            m_world[bone] = bone == 0 ? matrix : Multiply(m_world[ParentOf(bone)], matrix);
            sum += m_world[bone].rows[0].w;
        }
        return sum;
    }

private:
    struct Slice {
        std::array<float, 3 * kBones> translations;
        std::array<float, 4 * kBones> rotations;
    };

    /// Translations linearly, rotations the shorter way round and normalised.
    static void Interpolate(const Slice& from, const Slice& to, float t, Slice& into) {
        for (int i = 0; i < 3 * kBones; ++i)
            into.translations[i] = from.translations[i] + (to.translations[i] - from.translations[i]) * t;
        for (int bone = 0; bone < kBones; ++bone) {
            const float* a = &from.rotations[4 * bone];
            const float* b = &to.rotations[4 * bone];
            const float side = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3] < 0 ? -t : t;
            float q[4];
            for (int c = 0; c < 4; ++c)
                q[c] = a[c] * (1 - t) + b[c] * side;
            const float scale = 1 / std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
            for (int c = 0; c < 4; ++c)
                into.rotations[4 * bone + c] = q[c] * scale;
        }
    }

    int m_clips;
    std::vector<Slice> m_keys;
    Slice m_sampled[2]{};
    std::array<Affine, kBones> m_world{};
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
            m_animator->Play(name, 0, 0, 1e9f);
        }
        m_animator->setSkeletonData(m_clips.front()->initPose());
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

} // namespace
