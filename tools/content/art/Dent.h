#pragma once

#include "tools/content/art/Recipe.h"

namespace Sample {

/// A sculptor's soft push: what lies "at" a point moves "by" a vector, fading to nothing at the "radius", which is
/// one number or one for each axis.
class Dent {
public:
    /// "at" counts from `origin`.
    Dent(const Json& recipe, bool mirrored, glm::vec3 origin = glm::vec3(0));

    glm::vec3 MoveOf(glm::vec3 point) const;

private:
    glm::vec3 m_centre;
    glm::vec3 m_radii;
    glm::vec3 m_by;
};

} // namespace Sample
