/*
 * Interpolates bone animation and turns it into world matrices, working on four bones at once
 * where it can. Clip::Sample and Blend write the same layout, seven lane vectors per group of four
 * bones, so Skeleton::Pose takes the result of either. Pose first builds the local matrices of the
 * moved bones, then walks all bones in order and multiplies each by its parent's world matrix. The
 * spans are indexed without checks, so callers must size them for the same number of bones.
 */
#include "bench/PlainPose.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace plain {

namespace {

using Bits = int __attribute__((vector_size(16)));

constexpr int kChannels = 7;
constexpr int kLocalEntries = 12;

// Rounds up, so that a partly filled group counts: 5 bones need 2 groups.
int GroupsOf(int bones) {
    return (bones + 3) / 4;
}

/// 1 / sqrt(x) in each lane, as fast runtimes work it out: the processor's estimate and one step of Newton's method.
inline Lanes ReciprocalSqrt(Lanes x) {
#if defined(__SSE__)
    const auto estimate = reinterpret_cast<Lanes>(_mm_rsqrt_ps(reinterpret_cast<__m128>(x)));
    // The step needs x above zero: at zero the estimate is infinite and the product becomes NaN.
    return estimate * (1.5f - 0.5f * x * estimate * estimate);
#else
    return Lanes{1 / std::sqrt(x[0]), 1 / std::sqrt(x[1]), 1 / std::sqrt(x[2]), 1 / std::sqrt(x[3])};
#endif
}

/// Translations linearly, rotations the shorter way round without a branch (the sign of their dot product flips the
/// second), then normalised.
[[gnu::always_inline]] inline void Interpolate(const Lanes* a, const Lanes* b, Lanes t, Lanes* into) {
    // Each output is written after the inputs in its place have been read, and the rotation goes
    // through `q`, so `into` may be the same storage as `a` or `b`.
    for (int c = 0; c < 3; ++c)
        into[c] = a[c] + (b[c] - a[c]) * t;
    const Lanes dot = a[3] * b[3] + a[4] * b[4] + a[5] * b[5] + a[6] * b[6];
    // Keeps just the sign bit of each lane; the XOR below then negates `b` where the dot product
    // is negative. A quaternion and its negative are the same rotation: between w = 1 and w = -1
    // the second becomes 1, and the halfway point stays 1 instead of falling to zero.
    const Bits sign = reinterpret_cast<Bits>(dot) & static_cast<int>(0x80000000u);
    Lanes q[4];
    for (int c = 0; c < 4; ++c) {
        const Lanes toward = reinterpret_cast<Lanes>(reinterpret_cast<Bits>(b[3 + c]) ^ sign);
        q[c] = a[3 + c] + (toward - a[3 + c]) * t;
    }
    const Lanes scale = ReciprocalSqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (int c = 0; c < 4; ++c)
        into[3 + c] = q[c] * scale;
}

} // namespace

Clip::Clip(int bones, int keys, float frameRate)
    : m_bones(bones), m_groups(GroupsOf(bones)), m_keys(keys), m_frameRate(frameRate) {
    // Sample reads a key and the one after it, hence at least two. The negated comparison also
    // turns away a NaN frame rate.
    if (bones < 1 || keys < 2 || !(frameRate > 0))
        throw std::invalid_argument("A clip has bones and at least two keys.");
    m_keyBlocks.resize(static_cast<std::size_t>(keys) * m_groups * kChannels);
    // Lanes past the last bone hold no rotation, which normalises.
    for (std::size_t group = 0; group < m_keyBlocks.size() / kChannels; ++group)
        m_keyBlocks[group * kChannels + 6] = Lanes{1, 1, 1, 1};
}

void Clip::SetKey(int key, int bone, const float (&translation)[3], const float (&rotation)[4]) {
    // With 8 bones, bone 5 of key 2 lies in group 2 * 2 + 1 = 5, which starts at lane vector 35,
    // and takes lane 1 there. `key` and `bone` must be in range.
    Lanes* group = &m_keyBlocks[(static_cast<std::size_t>(key) * m_groups + bone / 4) * kChannels];
    for (int c = 0; c < 3; ++c)
        group[c][bone % 4] = translation[c];
    for (int c = 0; c < 4; ++c)
        group[3 + c][bone % 4] = rotation[c];
}

void Clip::Sample(float time, std::span<Lanes> into) const {
    const float frame = std::clamp(time * m_frameRate, 0.0f, static_cast<float>(m_keys - 1));
    // Stops at the last key but one, so that `to` stays within the blocks. With 3 keys at 30
    // frames a second, time 1 clamps to frame 2, which gives key 1 and t = 1: exactly the last
    // key.
    const int key = std::min(static_cast<int>(frame), m_keys - 2);
    const Lanes t = Lanes{} + (frame - static_cast<float>(key));
    const std::size_t block = static_cast<std::size_t>(m_groups) * kChannels;
    const Lanes* from = &m_keyBlocks[key * block];
    const Lanes* to = from + block;
    for (std::size_t i = 0; i < block; i += kChannels)
        Interpolate(from + i, to + i, t, &into[i]);
}

// The size of `into` sets how much is blended, so `a` and `b` must hold at least as much. `weight`
// isn't clamped; outside 0 to 1 it extrapolates.
void Blend(std::span<const Lanes> a, std::span<const Lanes> b, float weight, std::span<Lanes> into) {
    const Lanes t = Lanes{} + weight;
    for (std::size_t i = 0; i < into.size(); i += kChannels)
        Interpolate(&a[i], &b[i], t, &into[i]);
}

Skeleton::Skeleton(std::span<const Bone> bones, int channels, const Affine& top)
    : m_channelGroups(GroupsOf(channels)), m_scales(static_cast<std::size_t>(m_channelGroups) * 3, Lanes{1, 1, 1, 1}) {
    const int fixed = static_cast<int>(std::ranges::count(bones, -1, &Bone::channel));
    m_local.resize(static_cast<std::size_t>(m_channelGroups + GroupsOf(fixed)) * kLocalEntries);
    auto* local = reinterpret_cast<float*>(m_local.data());
    // Fixed bones start at a new group, so that Pose can overwrite the channels' groups whole
    // without touching them. 5 channels fill 2 groups, and the first fixed slot is 8.
    int fixedSlot = 4 * m_channelGroups;
    for (std::size_t index = 0; index < bones.size(); ++index) {
        const Bone& bone = bones[index];
        // Pose makes a single pass, so a parent must already be done when its child's turn comes.
        if (bone.parent >= static_cast<int>(index) || bone.channel >= channels)
            throw std::invalid_argument("A bone's parent comes before it, and its channel is the clip's.");
        const int slot = bone.channel >= 0 ? bone.channel : fixedSlot++;
        // Four bones' matrices are interleaved, so a bone's entries lie four floats apart. Slot 5
        // starts at 1 * 48 + 1 = 49, and its next entry is at 53.
        const std::size_t offset = static_cast<std::size_t>(slot / 4) * 4 * kLocalEntries + slot % 4;
        // The shift by one turns parent -1 into entry 0, the top.
        m_order.push_back({static_cast<std::size_t>(bone.parent + 1), offset});
        if (bone.channel >= 0) {
            for (int c = 0; c < 3; ++c)
                m_scales[3 * (slot / 4) + c][slot % 4] = bone.scale[c];
            continue;
        }
        // Written once here, as Pose recomputes only the matrices of moved bones.
        for (int column = 0; column < 4; ++column) {
            for (int row = 0; row < 3; ++row)
                local[offset + 4 * (3 * column + row)] = bone.local.columns[column][row];
        }
    }
    m_world.resize(bones.size() + 1);
    m_world[0] = top;
}

float Skeleton::Pose(std::span<const Lanes> sample) {
    // The local matrices of the moved bones, four at a time.
    for (int group = 0; group < m_channelGroups; ++group) {
        const Lanes* s = &sample[static_cast<std::size_t>(group) * kChannels];
        const Lanes* scale = &m_scales[3 * static_cast<std::size_t>(group)];
        Lanes* m = &m_local[static_cast<std::size_t>(group) * kLocalEntries];
        // The usual matrix of a unit quaternion, by columns. For a quarter turn about z, z and w
        // are about 0.707, so zz and wz are 1: the first column becomes (0, 1, 0) and the second
        // (-1, 0, 0), each times its scale.
        const Lanes x = s[3], y = s[4], z = s[5], w = s[6];
        const Lanes x2 = x + x, y2 = y + y, z2 = z + z;
        const Lanes xx = x * x2, yy = y * y2, zz = z * z2;
        const Lanes xy = x * y2, xz = x * z2, yz = y * z2;
        const Lanes wx = w * x2, wy = w * y2, wz = w * z2;
        m[0] = (1.0f - yy - zz) * scale[0];
        m[1] = (xy + wz) * scale[0];
        m[2] = (xz - wy) * scale[0];
        m[3] = (xy - wz) * scale[1];
        m[4] = (1.0f - xx - zz) * scale[1];
        m[5] = (yz + wx) * scale[1];
        m[6] = (xz + wy) * scale[2];
        m[7] = (yz - wx) * scale[2];
        m[8] = (1.0f - xx - yy) * scale[2];
        m[9] = s[0];
        m[10] = s[1];
        m[11] = s[2];
    }
    // One pass, parents first: each column of the world matrix is the parent's columns weighted by the local one's.
    const auto* local = reinterpret_cast<const float*>(m_local.data());
    Affine* world = m_world.data();
    float sum = 0;
    for (std::size_t i = 0; i < m_order.size(); ++i) {
        const Link link = m_order[i];
        const Lanes* p = world[link.parent].columns;
        const float* l = local + link.local;
        Lanes* into = world[i + 1].columns;
        for (int c = 0; c < 3; ++c)
            into[c] = p[0] * l[4 * (3 * c)] + p[1] * l[4 * (3 * c + 1)] + p[2] * l[4 * (3 * c + 2)];
        // The translation is entries 9 to 11, at floats 36, 40 and 44. It adds the parent's own
        // translation, which the three columns above leave out because they are directions.
        into[3] = p[0] * l[36] + p[1] * l[40] + p[2] * l[44] + p[3];
        sum += into[3][0];
    }
    return sum;
}

} // namespace plain
