/*
 * Builds a tree of bounding boxes over a model's triangles and casts rays through it. The
 * constructor stores each triangle as a corner and two edges, then Split sorts them in place and
 * writes the nodes. Cast walks the node array without a stack, asking Triangle::Meet only in
 * leaves, and Openness averages many such casts. Nothing changes after construction.
 */
#include "tools/content/art/RayCaster.h"

#include <algorithm>

namespace Sample {

RayCaster::RayCaster(const Model& model) {
    for (const glm::ivec3 corners : model.triangles) {
        const glm::vec3 origin = model.vertices[corners.x].position;
        m_triangles.push_back({origin, model.vertices[corners.y].position - origin,
                               model.vertices[corners.z].position - origin, corners});
    }
    Split(0, static_cast<int>(m_triangles.size()));
}

// Covers triangles `first` up to but not including `last`. Ten triangles split into 0-5 and 5-10,
// then 0-2, 2-5, 5-7 and 7-10, which makes seven nodes.
void RayCaster::Split(int first, int last) {
    constexpr int kLeafSize = 4;
    Node node{glm::vec3(1e9f), glm::vec3(-1e9f)};
    for (int i = first; i < last; ++i) {
        const Triangle& t = m_triangles[i];
        for (const glm::vec3 corner : {t.origin, t.origin + t.edgeB, t.origin + t.edgeC}) {
            // The padding gives boxes around flat, axis-aligned triangles a little thickness.
            node.low = glm::min(node.low, corner - 1e-6f);
            node.high = glm::max(node.high, corner + 1e-6f);
        }
    }
    const size_t index = m_nodes.size();
    // The slot is reserved before the children are added, which puts a parent ahead of its
    // subtree. The node is filled in by index at the end because the recursion may reallocate
    // `m_nodes`.
    m_nodes.emplace_back();
    if (last - first <= kLeafSize) {
        node.first = first;
        node.last = last;
    } else {
        const glm::vec3 extent = node.high - node.low;
        // The axis along which the box is longest.
        const int axis = std::max({0, 1, 2}, [&](int a, int b) { return extent[a] < extent[b]; });
        std::ranges::stable_sort(m_triangles.begin() + first, m_triangles.begin() + last, {},
                                 [&](const Triangle& t) { return t.origin[axis]; });
        Split(first, (first + last) / 2);
        Split((first + last) / 2, last);
    }
    // After both children are written, the array's size is the index just past this subtree.
    node.next = static_cast<int>(m_nodes.size());
    m_nodes[index] = node;
}

// The Möller-Trumbore test. Dividing `offset` by the determinant scales `b`, `c` and `distance`
// together; `b` and `c` are the weights of the second and third corners.
std::optional<Hit> RayCaster::Triangle::Meet(glm::vec3 from, glm::vec3 direction, float reach) const {
    constexpr float kSlack = 1e-5f; // Keeps rays from slipping between neighbours.
    const glm::vec3 p = glm::cross(direction, edgeC);
    const float determinant = glm::dot(edgeB, p);
    if (determinant == 0)
        return std::nullopt;
    const glm::vec3 offset = (from - origin) / determinant;
    const glm::vec3 q = glm::cross(offset, edgeB);
    const float b = glm::dot(offset, p);
    const float c = glm::dot(direction, q);
    const float distance = glm::dot(edgeC, q);
    if (b < -kSlack || c < -kSlack || b + c > 1 + kSlack || distance < 0 || distance > reach)
        return std::nullopt;
    // The determinant is negative when the ray runs along the triangle's counter-clockwise normal,
    // so it meets the back.
    return Hit{{corners, {1 - b - c, b, c}}, distance, determinant < 0};
}

std::optional<Hit> RayCaster::Cast(glm::vec3 origin, glm::vec3 direction, float reach) const {
    // The tiny addend keeps a zero component from dividing by zero and vanishes in ordinary ones.
    const glm::vec3 inverse = 1.0f / (direction + 1e-20f);
    std::optional<Hit> nearest;
    for (size_t index = 0; index < m_nodes.size();) {
        const Node& node = m_nodes[index];
        const glm::vec3 a = (node.low - origin) * inverse;
        const glm::vec3 b = (node.high - origin) * inverse;
        const glm::vec3 enter = glm::min(a, b);
        const glm::vec3 leave = glm::max(a, b);
        if (std::max({enter.x, enter.y, enter.z, 0.0f}) > std::min({leave.x, leave.y, leave.z, reach})) {
            index = node.next;
            continue;
        }
        for (int i = node.first; i < node.last; ++i) {
            if (const auto hit = m_triangles[i].Meet(origin, direction, reach)) {
                nearest = hit;
                // Shortening `reach` makes every later hit at least as near and rules out boxes
                // that start beyond it.
                reach = hit->distance;
            }
        }
        // After an inner node this is its first child; after a leaf it is the node that follows
        // the leaf.
        ++index;
    }
    return nearest;
}

float RayCaster::Openness(glm::vec3 position, glm::vec3 normal, float reach) const {
    constexpr int kRays = 64;
    constexpr float kGoldenAngle = 2.3999632f;
    constexpr float kClearance = 0.0003f;
    int open = 0;
    for (int i = 0; i < kRays; ++i) {
        // The normal plus an even spread of unit vectors is a cosine-weighted hemisphere.
        const float height = 1 - (2.0f * static_cast<float>(i) + 1) / kRays;
        const float angle = kGoldenAngle * static_cast<float>(i);
        const glm::vec2 ring = std::sqrt(1 - height * height) * glm::vec2(std::cos(angle), std::sin(angle));
        // The 1.01 keeps the sum from being zero when the spread vector points straight against
        // the normal, which must have length 1.
        const glm::vec3 direction = glm::normalize(normal * 1.01f + glm::vec3(ring, height));
        // Starting slightly off the surface keeps the ray from hitting the triangle it leaves.
        open += Cast(position + normal * kClearance, direction, reach) ? 0 : 1;
    }
    return static_cast<float>(open) / kRays;
}

} // namespace Sample
