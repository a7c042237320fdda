/*
 * Geometry helpers that give zero vectors, opposite directions, vertical views and rounding at the
 * ends of a range their own treatment. The direction functions build on Normalize and test for the
 * zero it answers; the angle functions wrap through Repeat.
 */
#include "engine/math/Math.h"

#include <cmath>

namespace engine {

namespace {

// Compared with a squared length, so vectors up to about 1e-6 long count as zero.
constexpr float kTinySquared = 1e-12f;

template <class Vector>
Vector NormalizeOrZero(Vector vector) {
    const float squared = glm::dot(vector, vector);
    return squared > kTinySquared ? vector / std::sqrt(squared) : Vector(0);
}

} // namespace

Bounds Bounds::Transformed(const Mat4& matrix) const {
    // Absolute axes add up the reach of each extent whatever its sign: a quarter turn about z
    // takes extents (2, 1, 0) to (1, 2, 0).
    const Mat3 reach(glm::abs(Vec3(matrix[0])), glm::abs(Vec3(matrix[1])), glm::abs(Vec3(matrix[2])));
    return {TransformPoint(matrix, center), reach * extents};
}

Quat Lerp(const Quat& from, const Quat& to, float t) {
    t = Clamp01(t);
    // A quaternion and its negative are the same rotation, so a negative dot flips `to` to take
    // the shorter way.
    return glm::normalize(from * (1 - t) + to * (glm::dot(from, to) < 0 ? -t : t));
}

Quat Slerp(const Quat& from, const Quat& to, float t) {
    return glm::normalize(glm::slerp(from, to, Clamp01(t)));
}

float InverseLerp(float from, float to, float value) {
    return from == to ? 0 : Clamp01((value - from) / (to - from));
}

float Repeat(float value, float length) {
    const float wrapped = value - std::floor(value / length) * length;
    // A tiny negative value can round up to `length` itself, and a zero length gives NaN; both
    // answer 0.
    return wrapped >= 0 && wrapped < length ? wrapped : 0;
}

float PingPong(float value, float length) {
    return length - std::abs(Repeat(value, 2 * length) - length);
}

float DeltaAngle(float from, float to) {
    // From 350 to 10 the difference of -340 wraps to 20; from 10 to 350 it is 340, which becomes
    // -20.
    const float turn = Repeat(to - from, 360);
    return turn > 180 ? turn - 360 : turn;
}

Vec3 Normalize(Vec3 vector) {
    return NormalizeOrZero(vector);
}
Vec2 Normalize(Vec2 vector) {
    return NormalizeOrZero(vector);
}

float Angle(Vec3 a, Vec3 b) {
    // Adding 0.0f turns a dot of -0 into +0; otherwise atan2 would answer 180 degrees for a zero
    // vector.
    return glm::degrees(std::atan2(glm::length(glm::cross(a, b)), glm::dot(a, b) + 0.0f));
}

float Angle(const Quat& a, const Quat& b) {
    const Quat turn = glm::conjugate(a) * b;
    // The absolute w treats a quaternion and its negative alike, which keeps the angle within 180.
    return glm::degrees(2 * std::atan2(glm::length(Vec3(turn.x, turn.y, turn.z)), std::abs(turn.w)));
}

Quat AngleAxis(float degrees, Vec3 axis) {
    axis = Normalize(axis);
    return axis == Vec3(0) ? kNoRotation : glm::angleAxis(glm::radians(degrees), axis);
}

Quat Euler(Vec3 degrees) {
    const Vec3 radians = glm::radians(degrees);
    return glm::angleAxis(radians.y, kUp) * glm::angleAxis(radians.x, kRight) * glm::angleAxis(radians.z, kForward);
}

Vec3 EulerAngles(const Quat& rotation) {
    const glm::dmat3 m = glm::mat3_cast(glm::normalize(glm::dquat(rotation)));
    const double cosX = std::hypot(m[2].x, m[2].z);
    glm::dvec3 radians(std::atan2(-m[2].y, cosX), 0, 0);
    if (cosX > 1e-4) {
        radians.y = std::atan2(m[2].x, m[2].z);
        radians.z = std::atan2(m[0].y, m[1].y);
    } else {
        // Looking straight up or down, y and z turn about one axis; y takes all of it.
        radians.y = std::atan2(-m[0].z, m[0].x);
    }
    // Rounding noise around 0 must not read back as nearly 360.
    const auto wrap = [](double angle) {
        return std::abs(angle) < 1e-6 ? 0 : Repeat(static_cast<float>(glm::degrees(angle)), 360);
    };
    return {wrap(radians.x), wrap(radians.y), wrap(radians.z)};
}

Quat FromToRotation(Vec3 from, Vec3 to) {
    from = Normalize(from);
    to = Normalize(to);
    if (from == Vec3(0) || to == Vec3(0))
        return kNoRotation;
    const float cosine = glm::dot(from, to);
    // For opposite directions the formula below nears the zero quaternion, so this makes a half
    // turn about an axis perpendicular to `from`, crossing with up when `from` lies near x.
    if (cosine < -1 + 1e-6f)
        return AngleAxis(180, glm::cross(from, std::abs(from.x) < 0.9f ? kRight : kUp));
    // Normalising yields the half angle: at 90 degrees, w and the vector part both have length 1
    // and become 0.707.
    return glm::normalize(Quat(1 + cosine, glm::cross(from, to)));
}

Quat LookRotation(Vec3 forward, Vec3 up) {
    forward = Normalize(forward);
    const Vec3 right = Normalize(glm::cross(up, forward));
    // Reached when `forward` is zero or parallel to `up`, where `up` cannot fix the roll.
    if (right == Vec3(0))
        return FromToRotation(kForward, forward);
    return glm::quat_cast(Mat3(right, glm::cross(forward, right), forward));
}

Vec3 ProjectPoint(const Mat4& matrix, Vec3 point) {
    const Vec4 clip = matrix * Vec4(point, 1);
    return clip.w == 0 ? Vec3(0) : Vec3(clip) / clip.w;
}

} // namespace engine
