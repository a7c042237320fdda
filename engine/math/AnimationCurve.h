#pragma once

#include <cstdint>
#include <vector>

namespace engine {

/// What a curve does outside its keys. The values are stored in files.
enum class WrapMode : std::int32_t { Default = 0, Once = 1, Clamp = 1, Loop = 2, PingPong = 4, ClampForever = 8 };

struct Keyframe {
    float time = 0;
    float value = 0;
    /// Slopes on either side. An infinite one makes its segment a step.
    float inTangent = 0;
    float outTangent = 0;
    /// Kept for the tool that made the key; evaluation ignores it.
    std::int32_t tangentMode = 0;

    bool operator==(const Keyframe&) const = default;
};

/// A cubic Hermite curve through keys.
class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys) { setKeys(std::move(keys)); }

    static AnimationCurve Linear(float startTime, float startValue, float endTime, float endValue);
    static AnimationCurve EaseInOut(float startTime, float startValue, float endTime, float endValue);

    /// In order of time.
    const std::vector<Keyframe>& keys() const { return m_keys; }
    void setKeys(std::vector<Keyframe> keys);
    int length() const { return static_cast<int>(m_keys.size()); }

    /// 0 for a curve without keys.
    float Evaluate(float time) const;

    bool operator==(const AnimationCurve&) const = default;

    WrapMode preWrapMode = WrapMode::ClampForever;
    WrapMode postWrapMode = WrapMode::ClampForever;

private:
    std::vector<Keyframe> m_keys;
};

} // namespace engine
