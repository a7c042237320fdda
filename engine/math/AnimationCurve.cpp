/*
 * Evaluates a curve by wrapping a time outside the keys, finding the two keys around it by binary
 * search, and blending them with their tangents. The search relies on the time order that setKeys
 * establishes.
 */
#include "engine/math/AnimationCurve.h"

#include "engine/math/Math.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

float Wrap(WrapMode mode, float time, float start, float end) {
    switch (mode) {
    case WrapMode::Loop: return start + Repeat(time - start, end - start);
    // With keys from 2 to 5, time 6 folds back to 4, while Loop takes it to 3.
    case WrapMode::PingPong: return start + PingPong(time - start, end - start);
    default: return time;
    }
}

float Hermite(const Keyframe& from, const Keyframe& to, float time) {
    // The polynomial would give infinity or NaN here, so the earlier value holds until the next
    // key.
    if (std::isinf(from.outTangent) || std::isinf(to.inTangent))
        return from.value;
    // Never zero: Evaluate passes a `to` later than `time` and a `from` no later than it.
    const float span = to.time - from.time;
    const float t = (time - from.time) / span;
    const float u = 1 - t;
    return u * u * ((1 + 2 * t) * from.value + t * span * from.outTangent) +
           t * t * ((1 + 2 * u) * to.value - u * span * to.inTangent);
}

} // namespace

AnimationCurve AnimationCurve::Linear(float startTime, float startValue, float endTime, float endValue) {
    const float slope = startTime == endTime ? 0 : (endValue - startValue) / (endTime - startTime);
    return AnimationCurve({{startTime, startValue, slope, slope}, {endTime, endValue, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float startTime, float startValue, float endTime, float endValue) {
    // The tangents default to 0, so the curve is flat at both ends: from 0 to 1, a quarter of the
    // time gives about 0.16.
    return AnimationCurve({{startTime, startValue}, {endTime, endValue}});
}

void AnimationCurve::setKeys(std::vector<Keyframe> keys) {
    // Keys come from files, and a time that is no number cannot be ordered.
    std::erase_if(keys, [](const Keyframe& key) { return std::isnan(key.time); });
    // Keys of equal time keep their given order, and at exactly that time the last of them decides
    // the value.
    std::ranges::stable_sort(keys, {}, &Keyframe::time);
    m_keys = std::move(keys);
}

float AnimationCurve::Evaluate(float time) const {
    if (m_keys.empty())
        return 0;
    const Keyframe& first = m_keys.front();
    const Keyframe& last = m_keys.back();
    if (time < first.time || time > last.time)
        time = Wrap(time < first.time ? preWrapMode : postWrapMode, time, first.time, last.time);

    const auto next = std::ranges::upper_bound(m_keys, time, {}, &Keyframe::time);
    if (next == m_keys.begin())
        return first.value;
    return next == m_keys.end() ? last.value : Hermite(next[-1], *next, time);
}

} // namespace engine
