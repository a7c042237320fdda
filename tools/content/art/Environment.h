#pragma once

#include "tools/content/art/Picture.h"
#include "tools/content/art/Recipe.h"

namespace Sample {

/// A photographer's studio: a graded backdrop with soft boxes, in linear light.
class Environment {
public:
    explicit Environment(const Json& recipe);

    glm::vec3 Radiance(glm::vec3 direction) const;

    /// The faces +x, -x, +y, -y, +z, -z from the first row on, as OpenGL takes them. A pixel's light is
    /// rgb * a * `rgbmRange`.
    Picture CubeFaces(int size, float rgbmRange) const;

    /// The configuration text of the map: the radiance's nine spherical harmonics, and its average.
    Json Configuration() const;

private:
    struct SoftBox {
        glm::vec3 direction;
        glm::vec3 light;
        float cosInner;
        float cosOuter;
    };

    glm::vec3 m_floor, m_horizon, m_ceiling;
    std::vector<SoftBox> m_softBoxes;
};

} // namespace Sample
