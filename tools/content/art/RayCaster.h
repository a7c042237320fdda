#pragma once

#include "tools/content/art/Model.h"

#include <optional>

namespace Sample {

struct Hit {
    SurfacePoint point;
    float distance = 0;
    bool fromBehind = false;
};

/// Finds where rays meet a model, through a tree of boxes. Keeps its own copy of the triangles.
class RayCaster {
public:
    explicit RayCaster(const Model& model);

    /// The first hit within `reach` of `origin`; `direction` has length 1.
    std::optional<Hit> Cast(glm::vec3 origin, glm::vec3 direction, float reach) const;

    /// The share of the light from around `normal` that nothing within `reach` blocks.
    float Openness(glm::vec3 position, glm::vec3 normal, float reach) const;

private:
    struct Triangle {
        glm::vec3 origin, edgeB, edgeC;
        glm::ivec3 corners;

        std::optional<Hit> Meet(glm::vec3 from, glm::vec3 direction, float reach) const;
    };

    /// Nodes are stored depth first; `next` skips a node's subtree. Only leaves have triangles.
    struct Node {
        glm::vec3 low, high;
        int first = 0, last = 0, next = 0;
    };

    void Split(int first, int last);

    std::vector<Triangle> m_triangles;
    std::vector<Node> m_nodes;
};

} // namespace Sample
