#pragma once

#include "document/entities/AvatarAccessoryDataEntityBase.h"
#include "tessil/api/data_records.h"

namespace ADE {

/// A point on another mesh, as the weighted sum of three of its vertices.
using SurfacePoint = ADE_SurfacePoint;

/// Places each vertex of one mesh on another, so that a mesh diff made for the other can be carried over.
class MeshVertMatchDataEntity final : public NativeDataEntity {
public:
    MeshVertMatchDataEntity();
    /// Takes over the handle's reference.
    explicit MeshVertMatchDataEntity(TessilHandle handle);

    /// For each vertex of the mesh `meshCode`: its point on the mesh `matchMeshCode` and, where the two surfaces do not
    /// coincide, its offset from that point.
    void Assign(std::uint32_t meshCode, std::uint32_t matchMeshCode, std::uint32_t matchVertexCount,
                std::span<const SurfacePoint> points, std::span<const Vec3> offsets = {});
};

} // namespace ADE
