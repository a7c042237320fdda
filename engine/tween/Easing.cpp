#include "engine/tween/Easing.h"

#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace engine {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

/// The overshoot that carries a back easing ten percent past its range.
constexpr float kBackOvershoot = 1.70158f;
constexpr float kElasticPeriod = 0.3f;

/// Four parabolic arcs that touch 1, each a quarter as deep as the one before.
float BounceOut(float t) {
    constexpr float kSpan = 2.75f;
    const float x = t * kSpan;
    const auto arc = [x](float centre, float halfWidth) {
        return 1 - halfWidth * halfWidth + (x - centre) * (x - centre);
    };
    if (x < 1)
        return arc(0, 1);
    if (x < 2)
        return arc(1.5f, 0.5f);
    if (x < 2.5f)
        return arc(2.25f, 0.25f);
    return arc(2.625f, 0.125f);
}

/// The ease-in shape, from which the other variants are mirrored. A half of an in-out easing runs at twice the
/// speed, so the two overshooting families widen it to keep their character.
float ShapeIn(EaseFamily family, float t, bool halfOfInOut = false) {
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    switch (family) {
    case EaseFamily::Back: {
        const float overshoot = kBackOvershoot * (halfOfInOut ? 1.525f : 1);
        return t * t * ((overshoot + 1) * t - overshoot);
    }
    case EaseFamily::Bounce: return 1 - BounceOut(1 - t);
    case EaseFamily::Circular: return 1 - std::sqrt(1 - t * t);
    case EaseFamily::Cubic: return t * t * t;
    case EaseFamily::Elastic: {
        const float period = kElasticPeriod * (halfOfInOut ? 1.5f : 1);
        return std::exp2(10 * (t - 1)) * std::cos((t - 1) * 2 * kPi / period);
    }
    case EaseFamily::Exponential: return std::exp2(10 * (t - 1));
    case EaseFamily::Quadratic: return t * t;
    case EaseFamily::Quartic: return t * t * t * t;
    case EaseFamily::Quintic: return t * t * t * t * t;
    case EaseFamily::Sine: return 1 - std::cos(t * kPi / 2);
    }
    return t;
}

float Shape(EaseFamily family, EaseVariant variant, float t) {
    switch (variant) {
    case EaseVariant::In: return ShapeIn(family, t);
    case EaseVariant::Out: return 1 - ShapeIn(family, 1 - t);
    case EaseVariant::InOut:
        return t < 0.5f ? ShapeIn(family, 2 * t, true) / 2 : 1 - ShapeIn(family, 2 - 2 * t, true) / 2;
    case EaseVariant::OutIn:
        return t < 0.5f ? (1 - ShapeIn(family, 1 - 2 * t)) / 2 : (1 + ShapeIn(family, 2 * t - 1)) / 2;
    }
    return t;
}

template <int Index>
float Ease(float time, float begin, float change, float duration) {
    constexpr auto family = static_cast<EaseFamily>(Index / kEaseVariantCount);
    constexpr auto variant = static_cast<EaseVariant>(Index % kEaseVariantCount);
    return begin + change * Shape(family, variant, time / duration);
}

template <int... Indices>
constexpr auto MakeEasings(std::integer_sequence<int, Indices...>) {
    return std::array<EasingFunction, sizeof...(Indices)>{&Ease<Indices>...};
}

constexpr auto kEasings = MakeEasings(std::make_integer_sequence<int, kEaseFamilyCount * kEaseVariantCount>());

} // namespace

float EaseLinear(float time, float begin, float change, float duration) {
    return begin + change * time / duration;
}

EasingFunction Easing(EaseFamily family, EaseVariant variant) {
    return kEasings.at(static_cast<int>(family) * kEaseVariantCount + static_cast<int>(variant));
}

} // namespace engine
