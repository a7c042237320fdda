#pragma once

#include "tessil/data/Mesh.h"
#include "tessil/data/Skeleton.h"
#include "tessil/gl/Pixels.h"
#include "tessil/wardrobe/SampleGrid.h"

namespace tessil {

/// The mesh with its positions and normals skinned to the skeleton at rest. Bones that it lacks are left out.
Mesh PosedAtRest(Mesh mesh, const Skeleton& skeleton);

/// A garment as something that hides what lies under it.
class Cover {
public:
    /// What is within `margin` metres of the garment's edges stays visible. Throws for a mesh without triangles.
    Cover(const Mesh& garment, float margin);

    /// Below 0.5 where a surface at `position` is hidden. It changes gradually, so that a coarse map of it still has
    /// smooth outlines. `normal` may be zero.
    float Visibility(glm::vec3 position, glm::vec3 normal) const;

private:
    /// Points all over the garment.
    struct Samples {
        std::vector<glm::vec3> positions;
        std::vector<glm::vec3> normals;
        /// From the nearest edge.
        std::vector<float> insets;
    };

    static Samples Sample(const Mesh& garment);

    Samples m_samples;
    SampleGrid m_grid;
    float m_margin;
};

/// The least visibility that any of the covers leaves, as a grey map in the garment's layout. Throws
/// std::runtime_error when something covers a garment whose layout cannot hold the map.
Pixels VisibilityMap(const Mesh& garment, std::span<const Cover* const> covers);

} // namespace tessil
