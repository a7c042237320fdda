#pragma once

#include "engine/math/AnimationCurve.h"
#include "engine/math/Math.h"

#include <array>
#include <vector>

struct BonePose {
    engine::Vec3 position{0};
    engine::Quat rotation = engine::kNoRotation;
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
    /// Coefficients of the powers 0 to 3 of the time since the segment began.
    struct Segment {
        engine::Vec4 position[4]{};
        engine::Vec4 rotation[4]{};
    };

    std::size_t SegmentAt(float time) const;

    BonePose m_rest;
    std::vector<float> m_times;
    std::vector<Segment> m_segments;
    float m_segmentsPerSecond = 0;
};
