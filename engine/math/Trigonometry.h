#pragma once

#include <glm/gtc/quaternion.hpp>

#include <cmath>

/// Inverse tangents and cosines, and the tangent, of floats in radians, worked in double. The C library's float
/// versions of these round differently on x86-64 and on arm64, while its double versions agree, so that what is
/// computed with these and stored is the same on both. (Sine, cosine, exp, log and pow agree in float too.)
namespace engine {

inline float Atan2(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
inline float Atan(float x) {
    return static_cast<float>(std::atan(static_cast<double>(x)));
}
inline float Acos(float x) {
    return static_cast<float>(std::acos(static_cast<double>(x)));
}
inline float Tan(float x) {
    return static_cast<float>(std::tan(static_cast<double>(x)));
}

/// glm's spherical interpolation, which takes an arc cosine, worked in double for the same reason.
inline glm::quat SlerpInDouble(const glm::quat& from, const glm::quat& to, float t) {
    return glm::quat(glm::slerp(glm::dquat(from), glm::dquat(to), static_cast<double>(t)));
}

} // namespace engine
