/*
 * Finds the three points nearest to a position and blends them by distance. The constructor sorts
 * the points into a tree within their own array, and Around searches it and hands the result to
 * Blend.
 */
#include "tessil/shaping/PointTree.h"

#include "tessil/data/Checks.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <limits>

namespace tessil {

namespace {

using Point = PointTree::Point;
using Nearest = PointTree::Nearest;

void Build(std::span<Point> points, int axis) {
    if (points.size() < 2)
        return;
    // Search derives the same middle and axis order, so the two must change together.
    const std::size_t middle = points.size() / 2;
    std::ranges::nth_element(points, points.begin() + static_cast<std::ptrdiff_t>(middle), {},
                             [axis](const Point& p) { return p.position[axis]; });
    Build(points.first(middle), (axis + 1) % 3);
    Build(points.subspan(middle + 1), (axis + 1) % 3);
}

void Search(std::span<const Point> points, int axis, glm::vec3 target, Nearest& nearest) {
    if (points.empty())
        return;
    const std::size_t middle = points.size() / 2;
    const glm::vec3 offset = target - points[middle].position;
    nearest.Offer(points[middle].index, glm::dot(offset, offset));

    const std::span<const Point> sides[] = {points.first(middle), points.subspan(middle + 1)};
    const bool above = offset[axis] > 0;
    Search(sides[above], (axis + 1) % 3, target, nearest);
    // The far side can matter only if its plane is nearer than the third best: with that at 0.05,
    // a plane 0.06 away is skipped (0.0036 against 0.0025).
    if (offset[axis] * offset[axis] < nearest.squared[2])
        Search(sides[!above], (axis + 1) % 3, target, nearest);
}

} // namespace

PointTree::PointTree(std::vector<Point> points) : m_points(std::move(points)) {
    // Meshes are downloaded, and a coordinate that is no number cannot be ordered.
    std::erase_if(m_points, [](const Point& point) { return glm::any(glm::isnan(point.position)); });
    Require(!m_points.empty(), "There is no surface to bind to.");
    Build(m_points, 0);
}

PointTree::Neighbourhood PointTree::Nearest::Blend() const {
    // The small term avoids 0/0 on a vertex. Squares of 1, 4 and 4 millionths give 1, 0.25 and
    // 0.25, then about 0.67, 0.17 and 0.17.
    const glm::vec3 weights = (squared[0] + 1e-14f) / (squared + 1e-14f);
    return {{indices, weights / (weights[0] + weights[1] + weights[2])}, std::sqrt(squared[0])};
}

PointTree::Neighbourhood PointTree::Around(glm::vec3 position) const {
    // Seeds valid indices for places that fewer than three points leave unfilled.
    Nearest nearest{glm::ivec3(m_points.front().index)};
    Search(m_points, 0, position, nearest);
    return nearest.Blend();
}

} // namespace tessil
