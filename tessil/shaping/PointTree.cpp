#include "tessil/shaping/PointTree.h"

#include "tessil/data/Checks.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <limits>

namespace tessil {

namespace {

using Point = PointTree::Point;

/// The three nearest so far, nearest first.
struct Nearest {
    glm::ivec3 indices;
    glm::vec3 squared{std::numeric_limits<float>::max()};

    void Offer(int index, float distanceSquared) {
        for (int place = 0; place < 3; ++place) {
            if (distanceSquared < squared[place]) {
                std::swap(squared[place], distanceSquared);
                std::swap(indices[place], index);
            }
        }
    }
};

void Build(std::span<Point> points, int axis) {
    if (points.size() < 2)
        return;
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

PointTree::Neighbourhood PointTree::Around(glm::vec3 position) const {
    Nearest nearest{glm::ivec3(m_points.front().index)};
    Search(m_points, 0, position, nearest);
    const glm::vec3 weights = (nearest.squared[0] + 1e-14f) / (nearest.squared + 1e-14f);
    return {{nearest.indices, weights / (weights[0] + weights[1] + weights[2])}, std::sqrt(nearest.squared[0])};
}

} // namespace tessil
