#pragma once

#include "engine/tween/Easing.h"

#include <array>

/// The easings by number, as camera clips store them.
enum class EaseKind {
    Linear,
    // clang-format off
    Back_EaseIn, Back_EaseInOut, Back_EaseOut, Back_EaseOutIn,
    Bounce_EaseIn, Bounce_EaseInOut, Bounce_EaseOut, Bounce_EaseOutIn,
    Circular_EaseIn, Circular_EaseInOut, Circular_EaseOut, Circular_EaseOutIn,
    Cubic_EaseIn, Cubic_EaseInOut, Cubic_EaseOut, Cubic_EaseOutIn,
    Elastic_EaseIn, Elastic_EaseInOut, Elastic_EaseOut, Elastic_EaseOutIn,
    Exponential_EaseIn, Exponential_EaseInOut, Exponential_EaseOut, Exponential_EaseOutIn,
    Quadratic_EaseIn, Quadratic_EaseInOut, Quadratic_EaseOut, Quadratic_EaseOutIn,
    Quartic_EaseIn, Quartic_EaseInOut, Quartic_EaseOut, Quartic_EaseOutIn,
    Quintic_EaseIn, Quintic_EaseInOut, Quintic_EaseOut, Quintic_EaseOutIn,
    Sine_EaseIn, Sine_EaseInOut, Sine_EaseOut, Sine_EaseOutIn,
    // clang-format on
    Num,
};

namespace TweenHelper {

/// Indexed by EaseKind.
const std::array<engine::EasingFunction, static_cast<std::size_t>(EaseKind::Num)>& easings();
/// Throws for a number that is no kind.
engine::EasingFunction easing(EaseKind kind);

} // namespace TweenHelper
