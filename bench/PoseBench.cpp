// Poses a skeleton through to its world matrices with the animator, and with a plain loop written for speed, many poses
// a turn each, turn by turn, in processor time of this thread. "ours/plain" should stay at or below 1.3, and
// "allocations" at 0. The synthetic rig's bones all share their key times; `PoseSampleIdle` poses "avatar-1" of the
// sample in the idle clip that she plays, whose bones have keys of their own or none that move. It needs the target
// "sample".

#include "avatar/AvatarEx.h"
#include "avatar/animation/VNAnimationClip.h"
#include "avatar/animation/VNAnimator.h"
#include "bench/SampleFolder.h"
#include "bench/Stopwatch.h"
#include "document/entities/SkeletonDataEntity.h"
#include "engine/base/NameHash.h"
#include "engine/frame/Engine.h"
#include "engine/scene/Node.h"
#include "tests/support/Allocations.h"
#include "tools/scene/SampleScene.h"
#include "wardrobe/ECAvatarManager.h"

#include <map>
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

/// A time slice of keys: the translations of its bones, then their rotations.
struct SliceKeys {
    const float* translations;
    const float* rotations;
};

/// Translations linearly, rotations the shorter way round and normalised.
void InterpolateSlices(SliceKeys from, SliceKeys to, std::size_t bones, float t, float* translations,
                       float* rotations) {
    for (std::size_t i = 0; i < 3 * bones; ++i)
        translations[i] = from.translations[i] + (to.translations[i] - from.translations[i]) * t;
    for (std::size_t bone = 0; bone < bones; ++bone) {
        const float* a = from.rotations + 4 * bone;
        const float* b = to.rotations + 4 * bone;
        const float side = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3] < 0 ? -t : t;
        float q[4];
        for (int c = 0; c < 4; ++c)
            q[c] = a[c] * (1 - t) + b[c] * side;
        const float scale = 1 / std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        for (int c = 0; c < 4; ++c)
            rotations[4 * bone + c] = q[c] * scale;
    }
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

    static void Interpolate(const Slice& from, const Slice& to, float t, Slice& into) {
        InterpolateSlices({from.translations.data(), from.rotations.data()},
                          {to.translations.data(), to.rotations.data()}, kBones, t, into.translations.data(),
                          into.rotations.data());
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

Affine FromPose(const Vec3& position, const Quat& rotation, const Vec3& scale) {
    const float t[] = {position.x, position.y, position.z};
    const float q[] = {rotation.x, rotation.y, rotation.z, rotation.w};
    Affine matrix = FromTranslationRotation(t, q);
    for (Vec4& row : matrix.rows)
        row = Vec4(row.x * scale.x, row.y * scale.y, row.z * scale.z, row.w);
    return matrix;
}

/// The plain loop over a real rig and clip: the bones that the animator poses, parents first, each either moved by the
/// clip, whose curves are sampled at its frame rate into slices of all the moved bones, or fixed at its local
/// transform.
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
        for (const auto& [depth, node] : byDepth) {
            index[node] = static_cast<int>(m_bones.size());
            Bone& bone = m_bones.emplace_back();
            const Node* above = node->parent().get();
            while (above && !mapped.contains(above))
                above = above->parent().get();
            bone.parent = above ? index.at(above) : -1;
            bone.local = FromPose(node->localPosition(), node->localRotation(), node->localScale());
            bone.scale = node->localScale();
            m_nodes.push_back(node);
        }
        if (!m_bones.empty() && m_nodes.front()->parent()) {
            const Mat4 world = m_nodes.front()->parent()->localToWorldMatrix();
            for (int r = 0; r < 3; ++r)
                m_top.rows[r] = Vec4(world[0][r], world[1][r], world[2][r], world[3][r]);
        }
        // The moved bones, each sampled where the clip gives curves, at its rest value elsewhere.
        m_frames = std::max(2, static_cast<int>(std::lround(clip.length * clip.frameRate)) + 1);
        m_frameRate = clip.frameRate;
        std::map<std::int32_t, int> byHash;
        for (std::size_t bone = 0; bone < m_nodes.size(); ++bone)
            byHash[engine::NameHash(m_nodes[bone]->name())] = static_cast<int>(bone);
        std::vector<const VNAnimationClip::NodeCurve*> curves;
        for (const VNAnimationClip::NodeCurve& curve : clip.nodeCurves) {
            const auto found = byHash.find(curve.nameHash);
            if (found == byHash.end() || m_bones[found->second].moved)
                continue;
            m_bones[found->second].moved = true;
            m_bones[found->second].slot = static_cast<int>(m_moved.size());
            m_moved.push_back(found->second);
            curves.push_back(&curve);
        }
        const std::size_t moved = m_moved.size();
        m_translations.resize(3 * moved * m_frames);
        m_rotations.resize(4 * moved * m_frames);
        m_sampledTranslations.resize(3 * moved);
        m_sampledRotations.resize(4 * moved);
        for (int frame = 0; frame < m_frames; ++frame) {
            const float time = std::min(static_cast<float>(frame) / m_frameRate, clip.length);
            for (std::size_t slot = 0; slot < moved; ++slot) {
                const Node& node = *m_nodes[m_moved[slot]];
                const VNAnimationClip::NodeCurve& curve = *curves[slot];
                const auto value = [&](const std::optional<engine::AnimationCurve>& channel, float rest) {
                    return channel && channel->length() > 0 ? channel->Evaluate(time) : rest;
                };
                float* t = &m_translations[3 * (frame * moved + slot)];
                t[0] = value(curve.translateX, node.localPosition().x);
                t[1] = value(curve.translateY, node.localPosition().y);
                t[2] = value(curve.translateZ, node.localPosition().z);
                Quat q(value(curve.rotateW, node.localRotation().w), value(curve.rotateX, node.localRotation().x),
                       value(curve.rotateY, node.localRotation().y), value(curve.rotateZ, node.localRotation().z));
                q = glm::normalize(q);
                float* r = &m_rotations[4 * (frame * moved + slot)];
                r[0] = q.x;
                r[1] = q.y;
                r[2] = q.z;
                r[3] = q.w;
            }
        }
        m_world.resize(m_bones.size());
    }

    std::size_t bones() const { return m_bones.size(); }
    std::size_t moved() const { return m_moved.size(); }

    float Pose() {
        m_frame = engine::Repeat(m_frame + kStep * m_frameRate, static_cast<float>(m_frames - 1));
        const auto key = static_cast<std::size_t>(m_frame);
        const float t = glm::fract(m_frame);
        const std::size_t moved = m_moved.size();
        const SliceKeys from{&m_translations[3 * key * moved], &m_rotations[4 * key * moved]};
        InterpolateSlices(from, {from.translations + 3 * moved, from.rotations + 4 * moved}, moved, t,
                          m_sampledTranslations.data(), m_sampledRotations.data());
        float sum = 0;
        for (std::size_t index = 0; index < m_bones.size(); ++index) {
            const Bone& bone = m_bones[index];
            Affine local = bone.local;
            if (bone.moved) {
                local =
                    FromTranslationRotation(&m_sampledTranslations[3 * bone.slot], &m_sampledRotations[4 * bone.slot]);
                for (Vec4& row : local.rows)
                    row = Vec4(row.x * bone.scale.x, row.y * bone.scale.y, row.z * bone.scale.z, row.w);
            }
            m_world[index] = Multiply(bone.parent < 0 ? m_top : m_world[bone.parent], local);
            sum += m_world[index].rows[0].w;
        }
        return sum;
    }

private:
    struct Bone {
        int parent = -1;
        bool moved = false;
        int slot = 0;
        Affine local{};
        Vec3 scale{1};
    };

    std::vector<Bone> m_bones;
    std::vector<const Node*> m_nodes;
    std::vector<int> m_moved;
    Affine m_top{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    int m_frames = 2;
    float m_frameRate = 30;
    std::vector<float> m_translations, m_rotations, m_sampledTranslations, m_sampledRotations;
    std::vector<Affine> m_world;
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
    state.counters["bones"] = static_cast<double>(plain.bones());
    state.counters["clip bones"] = static_cast<double>(clip->nodeCurves.size());
    state.counters["still bones"] = still;
    state.counters["own-time bones"] = ownTimes;
}
BENCHMARK(PoseSampleIdle)->Unit(benchmark::kMicrosecond);

} // namespace
