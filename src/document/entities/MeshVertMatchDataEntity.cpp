/*
 * Hands a vertex match table between two meshes to the native side and keeps no copy of it here.
 */
#include "document/entities/MeshVertMatchDataEntity.h"

#include "document/entities/NativeExchange.h"

namespace ADE {

// Delegates, so that a new native object and a given handle are wrapped by the same constructor.
MeshVertMatchDataEntity::MeshVertMatchDataEntity() : MeshVertMatchDataEntity(ADE_MeshVertMatchDataEntity_New()) {}

MeshVertMatchDataEntity::MeshVertMatchDataEntity(TessilHandle handle)
    : NativeDataEntity(handle, "MeshVertMatchDataEntity.New") {}

void MeshVertMatchDataEntity::Assign(std::uint32_t meshCode, std::uint32_t matchMeshCode,
                                     std::uint32_t matchVertexCount, std::span<const SurfacePoint> points,
                                     std::span<const Vec3> offsets) {
    // The spans are only lent for this call. A refused table throws InvalidDataError.
    RequireAccepted(ADE_MeshVertMatchDataEntity_Assign(nativeHandle(), meshCode, matchMeshCode, matchVertexCount,
                                                       NativeArray(points), NativeArray(offsets)),
                    "MeshVertMatchDataEntity.Assign");
}

} // namespace ADE
