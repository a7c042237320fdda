/*
 * Describes light by direction, as a backdrop graded by height plus soft boxes, and writes it out
 * in two forms. CubeFaces paints it as pixels, and Configuration sums it over the sphere into
 * harmonics. Both find their directions through CubePoint, so the face layout must be changed
 * there alone.
 */
#include "tools/content/art/Environment.h"

#include <fmt/format.h>

#include <array>

namespace Sample {
namespace {

/// The point of the cube that a texture coordinate of the stacked faces stands for.
glm::vec3 CubePoint(glm::vec2 uv) {
    const float s = 2 * uv.x - 1;
    const float t = 2 * glm::fract(6 * uv.y) - 1;
    const std::array<glm::vec3, 6> faces{{{1, -t, -s}, {-1, -t, s}, {s, 1, t}, {s, -1, -t}, {s, -t, 1}, {-s, -t, -1}}};
    // A v of 0.25 becomes 1.5: face 1, halfway down, with t at 0. A v of 1 would be out of range;
    // pixel centres stay below it.
    return faces.at(static_cast<size_t>(6 * uv.y));
}

// Real spherical harmonics of bands 0 to 2, in band order; d must have length 1.
std::array<float, 9> Harmonics(glm::vec3 d) {
    return {0.282095f,
            0.488603f * d.y,
            0.488603f * d.z,
            0.488603f * d.x,
            1.092548f * d.x * d.y,
            1.092548f * d.y * d.z,
            0.315392f * (3 * d.z * d.z - 1),
            1.092548f * d.x * d.z,
            0.546274f * (d.x * d.x - d.y * d.y)};
}

std::string Triple(glm::vec3 v) {
    return fmt::format("{:.5f},{:.5f},{:.5f}", v.x, v.y, v.z);
}

} // namespace

Environment::Environment(const Json& recipe)
    : m_floor(ToVec3(recipe.at("floor"))), m_horizon(ToVec3(recipe.at("horizon"))),
      m_ceiling(ToVec3(recipe.at("ceiling"))) {
    for (const Json& box : recipe.at("softBoxes")) {
        const float radius = glm::radians(box.at("radius").get<float>());
        // Full light reaches 0.7 of the radius, then fades to none at the radius. The cosine
        // shrinks as the angle grows, so cosOuter is the lower bound in Radiance.
        m_softBoxes.push_back({glm::normalize(ToVec3(box.at("direction"))), ToVec3(box.at("light")),
                               std::cos(0.7f * radius), std::cos(radius)});
    }
}

glm::vec3 Environment::Radiance(glm::vec3 direction) const {
    glm::vec3 light =
        glm::mix(m_horizon, direction.y > 0 ? m_ceiling : m_floor, glm::smoothstep(0.0f, 0.8f, std::abs(direction.y)));
    for (const SoftBox& box : m_softBoxes)
        light += box.light * glm::smoothstep(box.cosOuter, box.cosInner, glm::dot(direction, box.direction));
    return light;
}

Picture Environment::CubeFaces(int size, float rgbmRange) const {
    return Picture::Painted({size, 6 * size}, [&](glm::vec2 uv) {
        const glm::vec3 light = Radiance(glm::normalize(CubePoint(uv))) / rgbmRange;
        // Rounding up to a step of 1/255 keeps rgb within 1: a peak of 0.3 gives 77/255. The lower
        // bound avoids dividing by zero in darkness.
        const float multiplier = glm::clamp(std::ceil(255 * std::max({light.r, light.g, light.b})), 1.0f, 255.0f) / 255;
        return glm::vec4(light / multiplier, multiplier);
    });
}

Json Environment::Configuration() const {
    constexpr int kSize = 64;
    std::array<glm::vec3, 9> sums{};
    for (int y = 0; y < 6 * kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const glm::vec3 point = CubePoint((glm::vec2(x, y) + 0.5f) / glm::vec2(kSize, 6 * kSize));
            // A pixel's area on a cube of side 2, shrunk by the cube of its distance for its slant
            // and remoteness.
            const float solidAngle = 4.0f / (kSize * kSize) / std::pow(glm::length(point), 3.0f);
            const glm::vec3 direction = glm::normalize(point);
            const std::array<float, 9> basis = Harmonics(direction);
            for (size_t i = 0; i < sums.size(); ++i)
                sums[i] += Radiance(direction) * basis[i] * solidAngle;
        }
    }
    std::string coefficients = "9:" + Triple(sums[0]);
    for (size_t i = 1; i < sums.size(); ++i)
        coefficients += "|" + Triple(sums[i]);
    // The first harmonic is constant, so multiplying by it once more divides the total light by
    // the sphere's 4 pi.
    return {{"Coeffs", coefficients}, {"AverageColor", Triple(sums[0] * Harmonics({})[0])}};
}

} // namespace Sample
