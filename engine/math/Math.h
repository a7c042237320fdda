#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>

/// Metres, left-handed: +x right, +y up, +z forward. Angles are degrees.
namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Mat3 = glm::mat3;
/// Indexed [column][row].
using Mat4 = glm::mat4;
/// Stored x, y, z, w, but glm's constructor takes w first: use MakeQuat.
using Quat = glm::quat;
/// Red, green, blue, alpha.
using Color = glm::vec4;
using Color32 = glm::vec<4, std::uint8_t>;

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr Vec3 kRight{1, 0, 0};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Quat kNoRotation{1, 0, 0, 0};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    bool Contains(Vec2 point) const {
        return point.x >= x && point.x < x + width && point.y >= y && point.y < y + height;
    }
    bool operator==(const Rect&) const = default;
};

/// An axis-aligned box.
struct Bounds {
    Vec3 center{0};
    /// Half the size.
    Vec3 extents{0};

    static Bounds FromMinMax(Vec3 min, Vec3 max) { return {(min + max) * 0.5f, (max - min) * 0.5f}; }
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2.0f; }
    void Encapsulate(Vec3 point) { *this = FromMinMax(glm::min(min(), point), glm::max(max(), point)); }
    /// The box around this one after `matrix`.
    Bounds Transformed(const Mat4& matrix) const;
};

constexpr Quat MakeQuat(float x, float y, float z, float w) {
    return {w, x, y, z};
}

inline float Clamp01(float value) {
    return glm::clamp(value, 0.0f, 1.0f);
}

/// Interpolates with `t` clamped to [0, 1].
template <class T>
T Lerp(const T& from, const T& to, float t) {
    return from + (to - from) * Clamp01(t);
}
/// The shorter way round, normalised, with `t` clamped to [0, 1].
Quat Lerp(const Quat& from, const Quat& to, float t);
Quat Slerp(const Quat& from, const Quat& to, float t);
/// Where `value` lies between the two, clamped to [0, 1]; 0 when they are equal.
float InverseLerp(float from, float to, float value);
/// `value` wrapped into [0, length).
float Repeat(float value, float length);
/// `value` folded back and forth in [0, length].
float PingPong(float value, float length);
/// The shortest turn from one angle to the other, in (-180, 180].
float DeltaAngle(float from, float to);

/// The zero vector stays zero.
Vec3 Normalize(Vec3 vector);
Vec2 Normalize(Vec2 vector);
/// The angle between two directions; 0 when one is zero.
float Angle(Vec3 a, Vec3 b);
float Angle(const Quat& a, const Quat& b);

Quat AngleAxis(float degrees, Vec3 axis);
/// Turns about z, then x, then y.
Quat Euler(Vec3 degrees);
inline Quat Euler(float x, float y, float z) {
    return Euler(Vec3(x, y, z));
}
/// The inverse of Euler, each angle in [0, 360).
Vec3 EulerAngles(const Quat& rotation);
/// The shortest turn between two directions; none when one is zero.
Quat FromToRotation(Vec3 from, Vec3 to);
/// Turns +z onto `forward`, with +y as near to `up` as can be.
Quat LookRotation(Vec3 forward, Vec3 up = kUp);

/// Scales, then rotates, then translates.
inline Mat4 TRS(const Vec3& translation, const Quat& rotation, const Vec3& scale) {
    const Mat3 axes = glm::mat3_cast(rotation);
    return {Vec4(axes[0] * scale.x, 0), Vec4(axes[1] * scale.y, 0), Vec4(axes[2] * scale.z, 0), Vec4(translation, 1)};
}
/// `parent * local` for matrices whose last row is (0, 0, 0, 1): the full product, less the terms that row makes zero.
inline Mat4 AffineProduct(const Mat4& parent, const Mat4& local) {
    const auto column = [&parent](const Vec4& c) { return parent[0] * c.x + parent[1] * c.y + parent[2] * c.z; };
    return {column(local[0]), column(local[1]), column(local[2]), column(local[3]) + parent[3]};
}
inline Vec3 TransformPoint(const Mat4& affine, Vec3 point) {
    return affine * Vec4(point, 1);
}
/// TransformPoint in the order of AffineProduct: the same bits as the translation of `affine * TRS(point, ...)`.
inline Vec3 AffinePoint(const Mat4& affine, Vec3 point) {
    return Vec3(affine[0]) * point.x + Vec3(affine[1]) * point.y + Vec3(affine[2]) * point.z + Vec3(affine[3]);
}
inline Vec3 TransformVector(const Mat4& affine, Vec3 vector) {
    return affine * Vec4(vector, 0);
}
/// TransformPoint with the perspective division.
Vec3 ProjectPoint(const Mat4& matrix, Vec3 point);

} // namespace engine
