#include "avatar/animation/BoneTrack.h"

#include <algorithm>
#include <cmath>

using engine::Keyframe, engine::Vec4;

namespace {

/// The cubic that the curve follows from `time` up to its next key, in powers of the time since `time`.
Vec4 CubicFrom(const std::vector<Keyframe>& keys, float time) {
    const auto next = std::ranges::upper_bound(keys, time, {}, &Keyframe::time);
    if (next == keys.begin())
        return {next->value, 0, 0, 0};
    const Keyframe& from = next[-1];
    if (next == keys.end() || std::isinf(from.outTangent) || std::isinf(next->inTangent))
        return {from.value, 0, 0, 0};

    const double span = static_cast<double>(next->time) - from.time;
    const double slope = (static_cast<double>(next->value) - from.value) / span;
    const double c1 = from.outTangent;
    const double c2 = (3 * slope - 2 * c1 - next->inTangent) / span;
    const double c3 = (c1 + next->inTangent - 2 * slope) / (span * span);
    const double x = static_cast<double>(time) - from.time;
    return glm::dvec4(from.value + x * (c1 + x * (c2 + x * c3)), c1 + x * (2 * c2 + x * 3 * c3), c2 + x * 3 * c3, c3);
}

Vec4 Horner(const Vec4 (&c)[4], float x) {
    return c[0] + x * (c[1] + x * (c[2] + x * c[3]));
}

} // namespace

BoneTrack::BoneTrack(const BonePose& rest, const Curves& curves) : m_rest(rest), m_times{0} {
    for (const engine::AnimationCurve* curve : curves) {
        for (int i = 0; curve && i < curve->length(); ++i)
            m_times.push_back(curve->keys()[i].time);
    }
    std::erase_if(m_times, [](float time) { return time < 0 || std::isinf(time); });
    std::ranges::sort(m_times);
    m_times.erase(std::unique(m_times.begin(), m_times.end()), m_times.end());
    m_times.shrink_to_fit();
    if (m_times.size() > 1)
        m_segmentsPerSecond = static_cast<float>(m_times.size() - 1) / m_times.back();

    const float restValues[] = {rest.position.x, rest.position.y, rest.position.z, rest.rotation.x,
                                rest.rotation.y, rest.rotation.z, rest.rotation.w};
    m_segments.resize(m_times.size());
    for (std::size_t i = 0; i < m_times.size(); ++i) {
        for (int channel = 0; channel < std::ssize(curves); ++channel) {
            const engine::AnimationCurve* curve = curves[channel];
            const Vec4 cubic = curve && curve->length() > 0 ? CubicFrom(curve->keys(), m_times[i])
                                                            : Vec4(restValues[channel], 0, 0, 0);
            for (int power = 0; power < 4; ++power)
                (channel < 3 ? m_segments[i].position[power][channel] : m_segments[i].rotation[power][channel - 3]) =
                    cubic[power];
        }
    }
}

std::size_t BoneTrack::SegmentAt(float time) const {
    const std::size_t last = m_times.size() - 1;
    if (time >= m_times.back())
        return last;
    // Keys are as a rule evenly spaced, which makes the first guess right.
    const auto guess = static_cast<std::size_t>(std::min(static_cast<float>(last - 1), time * m_segmentsPerSecond));
    if (guess < last && m_times[guess] <= time && time < m_times[guess + 1])
        return guess;
    return static_cast<std::size_t>(std::ranges::upper_bound(m_times, time) - m_times.begin()) - 1;
}

BonePose BoneTrack::Sample(float time) const {
    time = time > 0 ? time : 0;
    const std::size_t i = SegmentAt(time);
    const float x = time - m_times[i];
    const Vec4 rotation = Horner(m_segments[i].rotation, x);
    return {Horner(m_segments[i].position, x), engine::MakeQuat(rotation.x, rotation.y, rotation.z, rotation.w)};
}
