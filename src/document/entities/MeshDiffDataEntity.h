#pragma once

#include "document/entities/AvatarAccessoryDataEntityBase.h"
#include "document/entities/SharedArray.h"
#include "tessil/api/data_records.h"

namespace ADE {

struct MeshChannels;
class MeshDataEntity;
class MeshVertMatchDataEntity;

/// Whole replacement channels (not offsets) for the mesh whose code it carries. A change on the native side leaves
/// the cached arrays as they are until a forced fetch, or until a channel's length changes.
class MeshDiffDataEntity final : public NativeDataEntity {
public:
    using SubtractInfo = ADE_MeshDiffInfo;
    enum class FieldIndex : std::uint32_t { BaseMeshCode, Verts, Normals, Tangents, Colors32 };

    MeshDiffDataEntity();
    /// Takes over the handle's reference.
    explicit MeshDiffDataEntity(TessilHandle handle);

    /// Replaces the whole diff. Channels of different lengths throw InvalidDataError.
    void Assign(std::uint32_t baseMeshCode, const MeshChannels& channels);

    void OnPostRead() override { UpdateSubstractInfo(); }
    void UpdateSubstractInfo();
    /// Refreshes the counts and all four channels.
    void UpdateFromNative();

    std::uint32_t meshCode() const;
    SharedArray<Vec3> vertices();
    SharedArray<Vec3> normals();
    SharedArray<Vec4> tangents();
    SharedArray<Color32> colors32();
    /// The vertices, after refreshing the counts if they say there are none.
    SharedArray<Vec3> GetVertidces(bool forceUpdate);

    void CopyFrom(const MeshDiffDataEntity& fromMeshData);
    void CopyFrom(const MeshDataEntity& fromMeshData, bool copyVerts, bool copyNormal, bool copyTangents,
                  bool copyColor);
    /// Becomes `matchMeshData` carried over to the table's other mesh; stays as it is when the two do not fit.
    void BuildWithMatchMesh(const MeshVertMatchDataEntity& matchData, const MeshDiffDataEntity& matchMeshData);

    SubtractInfo subtractInfo{};

private:
    template <class T>
    SharedArray<T> GetFieldAsArray(SharedArray<T>& cache, FieldIndex field, int count, bool forceSync);

    SharedArray<Vec3> m_vertices;
    SharedArray<Vec3> m_normals;
    SharedArray<Vec4> m_tangents;
    SharedArray<Color32> m_colors;
};

} // namespace ADE
