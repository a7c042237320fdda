#pragma once

#include <cstddef>
#include <span>
#include <vector>

/// The yardstick of the posing benchmarks: posing as a runtime written for speed does it. Its own translation unit is
/// built at -O3, as such a runtime would be.
namespace plain {

/// Four lanes, one bone each.
using Lanes = float __attribute__((vector_size(16)));

/// The keys of one clip at a fixed frame rate: each key is one block that holds, for each group of four bones, their
/// translations x, y, z and their rotations x, y, z, w, a channel to a lane vector.
class Clip {
public:
    Clip(int bones, int keys, float frameRate);

    int bones() const { return m_bones; }
    int keys() const { return m_keys; }
    float frameRate() const { return m_frameRate; }
    /// The rotation x, y, z, w of unit length.
    void SetKey(int key, int bone, const float (&translation)[3], const float (&rotation)[4]);

    /// The channels of all bones at `time` in seconds, clamped to the keys: translations linearly, rotations the
    /// shorter way round and normalised. `into` holds 7 lane vectors for each group of four bones.
    void Sample(float time, std::span<Lanes> into) const;

private:
    int m_bones;
    int m_groups;
    int m_keys;
    float m_frameRate;
    std::vector<Lanes> m_keyBlocks;
};

/// Blends two samples of as many bones by `weight` from `a` towards `b`, into `into`, as Clip::Sample interpolates.
void Blend(std::span<const Lanes> a, std::span<const Lanes> b, float weight, std::span<Lanes> into);

/// A 3 x 4 affine matrix by its columns: three of rotation and scale, the translation last; lane w is unused.
struct Affine {
    Lanes columns[4];
};

/// Bones in an order in which each parent comes before its children, some of them moved by a clip's channels, the
/// others fixed at their local transforms.
class Skeleton {
public:
    struct Bone {
        /// -1 for a bone under the skeleton's top.
        int parent = -1;
        /// The clip's bone that moves this one, or -1.
        int channel = -1;
        /// Used where no channel moves the bone.
        Affine local{};
        /// Scales the three columns of the rotation.
        float scale[3] = {1, 1, 1};
    };

    /// `channels` is the number of bones of the clips that it is posed with.
    Skeleton(std::span<const Bone> bones, int channels, const Affine& top);

    std::size_t size() const { return m_order.size(); }
    std::span<const Affine> world() const { return {m_world.data() + 1, m_order.size()}; }

    /// Poses the skeleton from a sample of Clip::Sample or Blend, and gives the sum of the world translations' x.
    float Pose(std::span<const Lanes> sample);

private:
    struct Link {
        /// Into m_world, whose first entry is the top.
        std::size_t parent;
        /// The offset of the first float of the bone's local matrix in m_local.
        std::size_t local;
    };

    int m_channelGroups;
    std::vector<Link> m_order;
    /// Four lanes of scale for each group of channels.
    std::vector<Lanes> m_scales;
    /// For each group of four bones, the nine rotation entries by column and the translation, a lane vector each: first
    /// those that the channels move, then the fixed bones'.
    std::vector<Lanes> m_local;
    std::vector<Affine> m_world;
};

} // namespace plain
