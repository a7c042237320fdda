#pragma once

#include "tessil/data/DataObject.h"
#include "tessil/data/Skeleton.h"
#include "tessil/data/VertexMatch.h"

namespace tessil {

/// A hair style made of triangles, with what it takes to fit it to a head.
struct MeshHair {
    static constexpr std::string_view kTag = "tsmhair_";

    Ptr<DataObject<Mesh>> baseMesh;
    Ptr<DataObject<Skeleton>> skeleton;

    /// For each hair vertex, the scalp point whose movement it follows. Weights that sum to less than one
    /// make it follow only in part. Empty when the style was not bound in advance.
    std::vector<SurfacePoint> scalpBinding;
    std::uint32_t headVertexCount = 0; ///< Of the head that `scalpBinding` refers to.

    /// For each hair vertex, how strongly the hairline's base, tip, fringe and rect values move it. May be empty.
    std::vector<glm::vec4> hairlineWeights;

    void Validate() const {
        const std::size_t vertexCount = baseMesh ? baseMesh->value().vertexCount() : 0;
        Require(AbsentOrSized(scalpBinding, vertexCount) && AbsentOrSized(hairlineWeights, vertexCount),
                "The hair's binding does not fit its mesh.");
        ValidateSurfacePoints(scalpBinding, headVertexCount);
    }
    static void Fields(auto& self, auto& io) {
        io(self.baseMesh, self.skeleton, self.scalpBinding, self.headVertexCount, self.hairlineWeights);
    }
};

} // namespace tessil
