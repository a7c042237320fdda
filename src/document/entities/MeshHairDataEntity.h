#pragma once

#include "document/entities/MeshVertMatchDataEntity.h"

namespace ADE {

class MeshDataEntity;
class SkeletonDataEntity;

/// A hair style made of triangles: its mesh and its own bones.
class MeshHairDataEntity final : public NativeDataEntity {
public:
    /// What fits the hair to an edited head. Each array is empty or has one element for each hair vertex.
    struct HeadBinding {
        std::uint32_t headVertexCount = 0;
        /// The scalp point that the vertex follows; only in part when the weights sum to less than one.
        std::vector<SurfacePoint> scalpPoints;
        /// How strongly the hairline's base, tip, fringe and rect values move the vertex.
        std::vector<Vec4> hairlineWeights;
    };

    MeshHairDataEntity();

    /// Shares the mesh and the skeleton, either of which may be none.
    void Assign(const Ref<MeshDataEntity>& baseMesh, const Ref<SkeletonDataEntity>& skeleton,
                const HeadBinding& binding);

    const Ref<MeshDataEntity>& baseMeshData();
    const Ref<SkeletonDataEntity>& hairSkeletonData();

private:
    void OnDestroy() override;

    Ref<MeshDataEntity> m_baseMesh;
    Ref<SkeletonDataEntity> m_skeleton;
};

} // namespace ADE
