/*
 * Moves points near a centre by a fixed vector that fades with distance; mirroring flips the x of
 * both.
 */
#include "tools/content/art/Dent.h"

#include <algorithm>

namespace Sample {

Dent::Dent(const Json& recipe, bool mirrored, glm::vec3 origin) {
    const glm::vec3 side(mirrored ? -1 : 1, 1, 1);
    const Json& radius = recipe.at("radius");
    m_centre = origin + Vec3Or(recipe, "at", glm::vec3(0)) * side;
    m_radii = radius.is_array() ? ToVec3(radius) : glm::vec3(radius.get<float>());
    m_by = ToVec3(recipe.at("by")) * side;
}

glm::vec3 Dent::MoveOf(glm::vec3 point) const {
    const glm::vec3 apart = (point - m_centre) / m_radii;
    // Halfway to the radius this is 0.75, so the point moves by 0.5625 of m_by.
    const float near = std::max(1 - glm::dot(apart, apart), 0.0f);
    return m_by * near * near;
}

} // namespace Sample
