#pragma once

#include "tessil/data/VertexMatch.h"

#include <limits>
#include <span>
#include <vector>

namespace tessil {

/// Finds the nearest of a fixed set of vertices.
class PointTree {
public:
    struct Point {
        glm::vec3 position;
        int index;
    };
    struct Neighbourhood {
        /// The three nearest, weighted by inverse squared distance; on a vertex, that one alone.
        SurfacePoint blend;
        /// To the nearest, which comes first in `blend`.
        float distance;
    };
    /// The three nearest so far, nearest first; of equally near points, the first offered.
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
        Neighbourhood Blend() const;
    };

    /// Throws when there are no points.
    explicit PointTree(std::vector<Point> points);
    /// Of the vertices for whose index `accept` is true.
    template <class Accept>
    static PointTree Of(std::span<const glm::vec3> vertices, Accept accept) {
        std::vector<Point> points;
        for (int i = 0; i < std::ssize(vertices); ++i) {
            if (accept(i))
                points.push_back({vertices[i], i});
        }
        return PointTree(std::move(points));
    }
    static PointTree Of(std::span<const glm::vec3> vertices) {
        return Of(vertices, [](int) { return true; });
    }

    Neighbourhood Around(glm::vec3 position) const;

private:
    /// A k-d tree in place: the middle of each range divides it, by x, y and z in turn.
    std::vector<Point> m_points;
};

} // namespace tessil
