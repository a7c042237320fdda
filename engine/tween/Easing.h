#pragma once

namespace engine {

/// Maps the elapsed time of a change that takes `duration` to a value between `begin` and `begin + change`.
using EasingFunction = float (*)(float time, float begin, float change, float duration);

enum class EaseFamily { Back, Bounce, Circular, Cubic, Elastic, Exponential, Quadratic, Quartic, Quintic, Sine };
enum class EaseVariant { In, InOut, Out, OutIn };

inline constexpr int kEaseFamilyCount = 10;
inline constexpr int kEaseVariantCount = 4;

float EaseLinear(float time, float begin, float change, float duration);

/// Back and Elastic leave the range on their way; every easing starts at `begin` and ends at `begin + change`.
EasingFunction Easing(EaseFamily family, EaseVariant variant);

} // namespace engine
