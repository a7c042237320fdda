/*
 * Wraps a native mesh diff, a set of vertex channels that can stand in for those of a base mesh.
 * The native side does the copying and building; this class then re-reads the counts in
 * `subtractInfo`, which size every array fetch. Assign and UpdateFromNative also refill the cached
 * arrays, whereas the copy and build methods refresh the counts alone.
 */
#include "document/entities/MeshDiffDataEntity.h"

#include "document/entities/MeshDataEntity.h"
#include "document/entities/MeshVertMatchDataEntity.h"
#include "document/entities/NativeExchange.h"

namespace ADE {

MeshDiffDataEntity::MeshDiffDataEntity() : MeshDiffDataEntity(ADE_MeshDiffDataEntity_New()) {}

MeshDiffDataEntity::MeshDiffDataEntity(TessilHandle handle) : NativeDataEntity(handle, "MeshDiffDataEntity.New") {
    // The getters size their arrays by these counts, so they are needed before the first fetch.
    UpdateSubstractInfo();
}

void MeshDiffDataEntity::Assign(std::uint32_t baseMeshCode, const MeshChannels& channels) {
    // Only points into `channels`, which must stay alive during the call below.
    const ADE_MeshChannels native = channels.native();
    // Rejected contents throw here, before the counts and cached arrays are refreshed.
    RequireAccepted(ADE_MeshDiffDataEntity_Assign(nativeHandle(), baseMeshCode, &native), "MeshDiffDataEntity.Assign");
    UpdateFromNative();
}

void MeshDiffDataEntity::UpdateSubstractInfo() {
    ADE_MeshDiffDataEntity_GetSubtractInfo(nativeHandle(), &subtractInfo);
}

template <class T>
SharedArray<T> MeshDiffDataEntity::GetFieldAsArray(SharedArray<T>& cache, FieldIndex field, int count, bool forceSync) {
    // The native call writes straight into the buffer that Fetch supplies, `size` elements of it.
    return cache.Fetch(count, forceSync, [&](T* buffer, std::size_t size) {
        ADE_MeshDiffDataEntity_GetArrayFieldData(nativeHandle(), static_cast<std::uint32_t>(field), 0, buffer,
                                                 static_cast<std::uint32_t>(size));
    });
}

void MeshDiffDataEntity::UpdateFromNative() {
    // Must come first, because the four fetches take their lengths from it. They are forced, so
    // that arrays cached earlier get the new values as well.
    UpdateSubstractInfo();
    GetFieldAsArray(m_vertices, FieldIndex::Verts, subtractInfo.vertCount, true);
    GetFieldAsArray(m_normals, FieldIndex::Normals, subtractInfo.normalCount, true);
    GetFieldAsArray(m_tangents, FieldIndex::Tangents, subtractInfo.tangentCount, true);
    GetFieldAsArray(m_colors, FieldIndex::Colors32, subtractInfo.colorCount, true);
}

std::uint32_t MeshDiffDataEntity::meshCode() const {
    return ADE_MeshDiffDataEntity_GetIntegerFieldData(nativeHandle(), ADE_MeshField_MeshCode, 0);
}

SharedArray<Vec3> MeshDiffDataEntity::vertices() {
    return GetFieldAsArray(m_vertices, FieldIndex::Verts, subtractInfo.vertCount, false);
}

SharedArray<Vec3> MeshDiffDataEntity::normals() {
    return GetFieldAsArray(m_normals, FieldIndex::Normals, subtractInfo.normalCount, false);
}

SharedArray<Vec4> MeshDiffDataEntity::tangents() {
    return GetFieldAsArray(m_tangents, FieldIndex::Tangents, subtractInfo.tangentCount, false);
}

SharedArray<Color32> MeshDiffDataEntity::colors32() {
    return GetFieldAsArray(m_colors, FieldIndex::Colors32, subtractInfo.colorCount, false);
}

SharedArray<Vec3> MeshDiffDataEntity::GetVertidces(bool forceUpdate) {
    // A count of zero may just be out of date, so it is read again before the vertices are taken
    // to be empty. Any other count is used as it stands.
    if (subtractInfo.vertCount == 0)
        UpdateSubstractInfo();
    return GetFieldAsArray(m_vertices, FieldIndex::Verts, subtractInfo.vertCount, forceUpdate);
}

void MeshDiffDataEntity::CopyFrom(const MeshDiffDataEntity& fromMeshData) {
    ADE_MeshDiffDataEntity_CopyFrom(nativeHandle(), fromMeshData.nativeHandle());
    // This updates the counts but does not refill arrays that were fetched before;
    // UpdateFromNative does both.
    UpdateSubstractInfo();
}

void MeshDiffDataEntity::CopyFrom(const MeshDataEntity& fromMeshData, bool copyVerts, bool copyNormal,
                                  bool copyTangents, bool copyColor) {
    // The flags select the channels to take from the full mesh. Their order must match the native
    // parameters, since swapped booleans would still compile.
    ADE_MeshDiffDataEntity_CopyFromMeshData(nativeHandle(), fromMeshData.nativeHandle(), copyVerts, copyNormal,
                                            copyTangents, copyColor);
    UpdateSubstractInfo();
}

void MeshDiffDataEntity::BuildWithMatchMesh(const MeshVertMatchDataEntity& matchData,
                                            const MeshDiffDataEntity& matchMeshData) {
    // The result is built in this object's native diff, from the match table and the other diff.
    // As with CopyFrom, only the counts are refreshed afterwards.
    ADE_MeshDiffDataEntity_BuildWithMatchMesh(nativeHandle(), matchData.nativeHandle(), matchMeshData.nativeHandle());
    UpdateSubstractInfo();
}

} // namespace ADE
