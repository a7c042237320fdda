#pragma once

#include <glm/vec4.hpp>

#include <vector>

namespace ltc {

/// The linearly transformed cosine that stands in for one GGX lobe. Directions are in a frame whose z is
/// the surface normal and whose xz plane holds the view vector, at positive x.
struct Entry {
    /// The inverse transform, scaled so that its yy element is 1: (xx, zx, xz, zz), each named row first.
    glm::dvec4 inverse;
    /// The lobe's integral with a Fresnel term of 1.
    double magnitude;
    /// The same integral weighted by (1 - v.h)^5.
    double fresnel;
};

/// Fits a square table, row by row. With u = column / (size - 1) and v = row / (size - 1), an entry has
/// the perceptual roughness u (GGX alpha u^2) and the view cosine 1 - v^2.
std::vector<Entry> FitTable(int size, int threads);

} // namespace ltc
