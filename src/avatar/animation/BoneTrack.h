#pragma once

#include "engine/math/AnimationCurve.h"
#include "engine/math/Math.h"

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

struct BonePose {
    engine::Vec3 position{0};
    engine::Quat rotation = engine::kNoRotation;
};

/// A bone's pose laid out for vector arithmetic: the translation with a w of 0, and the rotation as x, y, z, w.
struct PoseSample {
    engine::Vec4 position{0};
    engine::Vec4 rotation{0, 0, 0, 1};
};

/// The seven curves of one bone as a single piecewise cubic, so that one search and two vector polynomials give its
/// pose. Outside its keys a curve holds its nearest value.
class BoneTrack {
public:
    /// Translation x, y, z, then rotation x, y, z, w. A channel without a curve, or without keys, keeps the rest value.
    using Curves = std::array<const engine::AnimationCurve*, 7>;

    BoneTrack(const BonePose& rest, const Curves& curves);

    const BonePose& rest() const { return m_rest; }
    /// The rotation is not normalised.
    BonePose Sample(float time) const;

private:
    friend class ClipTracks;

    /// Coefficients of the powers 0 to 3 of the time since the segment began.
    struct Segment {
        engine::Vec4 position[4]{};
        engine::Vec4 rotation[4]{};
    };

    static PoseSample Evaluate(const Segment& segment, float x);
    /// At a time of at least 0.
    PoseSample At(float time) const;

    BonePose m_rest;
    std::vector<float> m_times;
    std::vector<Segment> m_segments;
    float m_segmentsPerSecond = 0;
};

/// The tracks of all the bones of one clip, laid out to pose them together. The bones whose keys fall at the times
/// that most of them share are kept by time slice: the cubics of all of them for one span side by side, so that a pose
/// reads one block. A bone that never moves keeps its one pose, and a bone with other times keeps a track of its own.
class ClipTracks {
public:
    struct Bone {
        std::int32_t nameHash = 0;
        BonePose rest;
        BoneTrack::Curves curves{};
    };

    ClipTracks() = default;
    explicit ClipTracks(std::span<const Bone> bones);

    /// Tells these tracks from all others, also from those made later at the same address.
    std::uint64_t id() const { return m_id; }
    std::size_t size() const { return m_bones.size(); }
    std::int32_t nameHash(std::size_t bone) const { return m_bones[bone].first; }
    const BonePose& rest(std::size_t bone) const { return m_bones[bone].second; }

    /// The pose of each bone at `time`, in the order of the bones; rotations are not normalised. Allocates nothing.
    void Sample(float time, std::span<PoseSample> poses) const;

private:
    std::uint64_t m_id = 0;
    std::vector<std::pair<std::int32_t, BonePose>> m_bones;

    std::vector<float> m_times;
    float m_segmentsPerSecond = 0;
    /// Each span's segments, in the order of m_sliced.
    std::vector<BoneTrack::Segment> m_slices;
    std::vector<std::uint32_t> m_sliced;

    std::vector<std::pair<std::uint32_t, PoseSample>> m_still;
    std::vector<std::pair<std::uint32_t, BoneTrack>> m_own;
};
