/*
 * Converts animation curves into piecewise cubics that are cheap to sample, one cubic per channel
 * for each span between key times. BoneTrack does this for a single bone. ClipTracks builds a
 * track per bone and sorts them into three groups: bones that hold still, moving bones that share
 * the commonest key times, and moving bones with times of their own. The second group is stored
 * span by span across bones, so that one search and one run through adjacent memory poses them
 * all.
 */
#include "avatar/animation/BoneTrack.h"

#include "engine/base/Error.h"
#include "engine/base/Global.h"

#include <algorithm>
#include <cmath>

using engine::Keyframe, engine::Vec4;

namespace {

struct TrackIds {
    std::uint64_t last = 0;
};

/// The cubic that the curve follows from `time` up to its next key, in powers of the time since `time`.
Vec4 CubicFrom(const std::vector<Keyframe>& keys, float time) {
    // The keys must not be empty, which the caller checks. Before the first key the curve holds
    // that key's value. Of several keys at the same time the last one counts, and since `next` is
    // strictly later than `time`, the span below cannot be 0.
    const auto next = std::ranges::upper_bound(keys, time, {}, &Keyframe::time);
    if (next == keys.begin())
        return {next->value, 0, 0, 0};
    const Keyframe& from = next[-1];
    // An infinite tangent on either side marks a step: the value holds until the next key. Past
    // the last key it holds too.
    if (next == keys.end() || std::isinf(from.outTangent) || std::isinf(next->inTangent))
        return {from.value, 0, 0, 0};

    // Hermite form to powers of the time since `from`, then shifted by x to start at `time`. Keys
    // (0, 0) and (2, 4) with flat tangents give slope 2, c2 = 3 and c3 = -1; from time 1 on, the
    // result is (2, 3, 0, -1), which one second later yields 2 + 3 + 0 - 1 = 4.
    const double span = static_cast<double>(next->time) - from.time;
    const double slope = (static_cast<double>(next->value) - from.value) / span;
    const double c1 = from.outTangent;
    const double c2 = (3 * slope - 2 * c1 - next->inTangent) / span;
    const double c3 = (c1 + next->inTangent - 2 * slope) / (span * span);
    const double x = static_cast<double>(time) - from.time;
    return glm::dvec4(from.value + x * (c1 + x * (c2 + x * c3)), c1 + x * (2 * c2 + x * 3 * c3), c2 + x * 3 * c3, c3);
}

inline Vec4 Horner(const Vec4 (&c)[4], float x) {
    return c[0] + x * (c[1] + x * (c[2] + x * c[3]));
}

/// The segment in which `time`, at least 0, lies.
std::size_t SegmentAt(const std::vector<float>& times, float segmentsPerSecond, float time) {
    const std::size_t last = times.size() - 1;
    // Also takes care of a track with a single time, so that from here on `last` is at least 1 and
    // `last - 1` does not wrap.
    if (time >= times.back())
        return last;
    // Keys are as a rule evenly spaced, which makes the first guess right.
    const auto guess = static_cast<std::size_t>(std::min(static_cast<float>(last - 1), time * segmentsPerSecond));
    if (guess < last && times[guess] <= time && time < times[guess + 1])
        return guess;
    // The first time is 0 and `time` is at least 0, so upper_bound lies past the beginning and the
    // subtraction is in range.
    return static_cast<std::size_t>(std::ranges::upper_bound(times, time) - times.begin()) - 1;
}

} // namespace

// The track's times are the union of all its curves' key times, so no curve has a key inside a
// span and one cubic per channel describes it exactly. The leading 0 makes the list non-empty and
// gives every valid time a span.
BoneTrack::BoneTrack(const BonePose& rest, const Curves& curves) : m_rest(rest), m_times{0} {
    for (const engine::AnimationCurve* curve : curves) {
        for (int i = 0; curve && i < curve->length(); ++i)
            m_times.push_back(curve->keys()[i].time);
    }
    // A key before 0 gets no span of its own but still shapes the first one, since CubicFrom reads
    // the curve's full key list at time 0.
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
        // Channels 0 to 2 are the position and 3 to 6 the rotation's x, y, z, w. A missing or
        // empty curve leaves its channel at the rest value. Coefficients are grouped by power, not
        // by channel, so that one vector operation advances all channels together.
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

inline PoseSample BoneTrack::Evaluate(const Segment& segment, float x) {
    return {Horner(segment.position, x), Horner(segment.rotation, x)};
}

PoseSample BoneTrack::At(float time) const {
    const std::size_t i = SegmentAt(m_times, m_segmentsPerSecond, time);
    return Evaluate(m_segments[i], time - m_times[i]);
}

BonePose BoneTrack::Sample(float time) const {
    // Written so that a NaN, which fails every comparison, becomes 0 along with the negative
    // times.
    const PoseSample sample = At(time > 0 ? time : 0);
    const Vec4& rotation = sample.rotation;
    return {sample.position, engine::MakeQuat(rotation.x, rotation.y, rotation.z, rotation.w)};
}

ClipTracks::ClipTracks(std::span<const Bone> bones) : m_id(++engine::Global<TrackIds>().last) {
    std::vector<BoneTrack> tracks;
    tracks.reserve(bones.size());
    for (const Bone& bone : bones) {
        m_bones.emplace_back(bone.nameHash, bone.rest);
        tracks.emplace_back(bone.rest, bone.curves);
    }

    // Flat segments alone are not enough: a stepped curve is flat in every span yet jumps between
    // them, hence the comparison with the first segment. All comparisons are exact.
    const auto holdsStill = [](const BoneTrack& track) {
        const BoneTrack::Segment& first = track.m_segments.front();
        return std::ranges::all_of(track.m_segments, [&first](const BoneTrack::Segment& segment) {
            const auto flat = [](const Vec4(&c)[4]) { return c[1] == Vec4(0) && c[2] == Vec4(0) && c[3] == Vec4(0); };
            return flat(segment.position) && flat(segment.rotation) && segment.position[0] == first.position[0] &&
                   segment.rotation[0] == first.rotation[0];
        });
    };
    // The key times that most of the moving bones share.
    std::vector<std::pair<const std::vector<float>*, int>> shared;
    for (const BoneTrack& track : tracks) {
        if (holdsStill(track))
            continue;
        const auto same =
            std::ranges::find_if(shared, [&](const auto& times) { return *times.first == track.m_times; });
        if (same == shared.end())
            shared.emplace_back(&track.m_times, 1);
        else
            ++same->second;
    }
    const auto common = std::ranges::max_element(shared, {}, &std::pair<const std::vector<float>*, int>::second);
    // The copy must be made before the loop below, because `first` points into a track that the
    // loop may move away. With no moving bone, m_times stays empty.
    if (common != shared.end())
        m_times = *common->first;

    for (std::uint32_t bone = 0; bone < tracks.size(); ++bone) {
        BoneTrack& track = tracks[bone];
        // Every bone lands in exactly one group. Only tracks with times of their own are moved
        // out; the sliced ones stay in `tracks`, where the copy below still reads them.
        if (holdsStill(track)) {
            m_still.emplace_back(bone, BoneTrack::Evaluate(track.m_segments.front(), 0));
        } else if (track.m_times == m_times) {
            m_sliced.push_back(bone);
            m_segmentsPerSecond = track.m_segmentsPerSecond;
        } else {
            m_own.emplace_back(bone, std::move(track));
        }
    }
    m_slices.resize(m_times.size() * m_sliced.size());
    for (std::size_t column = 0; column < m_sliced.size(); ++column) {
        const std::vector<BoneTrack::Segment>& segments = tracks[m_sliced[column]].m_segments;
        // One row per span, one column per sliced bone: with 2 such bones, span 2 of column 1 is
        // at 2 * 2 + 1 = 5. The tracks' times equal m_times, so each has as many segments as there
        // are rows.
        for (std::size_t span = 0; span < segments.size(); ++span)
            m_slices[span * m_sliced.size() + column] = segments[span];
    }
}

void ClipTracks::Sample(float time, std::span<PoseSample> poses) const {
    // A longer span is accepted, and the poses past the clip's last bone are left untouched.
    if (poses.size() < m_bones.size())
        throw engine::OutOfRangeError("A pose for every bone of the clip");
    time = time > 0 ? time : 0;
    // The test also guards SegmentAt, which needs at least one time: m_times is empty when no bone
    // moves.
    if (!m_sliced.empty()) {
        const std::size_t span = SegmentAt(m_times, m_segmentsPerSecond, time);
        const float x = time - m_times[span];
        const BoneTrack::Segment* slice = &m_slices[span * m_sliced.size()];
        // In the last span this is the current row again, which keeps the prefetch within
        // m_slices.
        const BoneTrack::Segment* next = span + 1 < m_times.size() ? slice + m_sliced.size() : slice;
        // Spelt out, since the compiler would rather call a function for it.
        for (std::size_t column = 0; column < m_sliced.size(); ++column) {
            // The next pose most likely reads the next span, which the processor would not fetch before it is asked.
            __builtin_prefetch(&next[column].position);
            __builtin_prefetch(&next[column].rotation);
            const Vec4(&p)[4] = slice[column].position;
            const Vec4(&r)[4] = slice[column].rotation;
            const Vec4 position = p[0] + x * (p[1] + x * (p[2] + x * p[3]));
            const Vec4 rotation = r[0] + x * (r[1] + x * (r[2] + x * r[3]));
            poses[m_sliced[column]] = {position, rotation};
        }
    }
    for (const auto& [bone, pose] : m_still)
        poses[bone] = pose;
    for (const auto& [bone, track] : m_own)
        poses[bone] = track.At(time);
}
