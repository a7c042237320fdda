#pragma once

#include "core/BoneMap.h"
#include "document/entities/AvatarAccessoryDataBase.h"
#include "document/entities/SharedArray.h"
#include "engine/graphics/Mesh.h"
#include "tessil/api/data_records.h"

namespace engine {
class SkinnedMeshRenderer;
}

namespace ADE {

class MeshDiffDataEntity;

/// The per-vertex arrays that a mesh diff can replace. Each is empty or has one element for each vertex.
struct MeshChannels {
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;
    std::vector<Vec4> tangents;
    std::vector<Color32> colors32;

    /// Points into the arrays.
    ADE_MeshChannels native() const;
};

/// A mesh that the native library holds. Its arrays are fetched on first use and cached.
class MeshDataEntity final : public NativeDataEntity {
public:
    using SubtractInfo = ADE_MeshInfo;
    using TriangleLists = std::span<const std::vector<std::int32_t>>;

    enum class FieldIndex : std::uint32_t {
        MeshCode,
        Verts,
        Normals,
        Tangents,
        Colors32,
        UV,
        UV2,
        UV3,
        UV4,
        BindPose,
        BoneWeights,
        BoneNames,
        Triangles,
        Guid,
        AttributeName,
        AttributeValue,
        RootBoneName,
        TrianglesCount,
    };

    struct AvatarBoneWeight {
        std::int32_t boneIndex0 = 0, boneIndex1 = 0, boneIndex2 = 0, boneIndex3 = 0;
        float weight0 = 0, weight1 = 0, weight2 = 0, weight3 = 0;

        // A slot outside 0 to 3 throws NotSupportedError.
        float GetWeight(int index) const;
        std::int32_t GetBoneIndex(int index) const;

        operator engine::BoneWeight() const;
        static std::vector<engine::BoneWeight> Convert(std::span<const AvatarBoneWeight> weights);
    };

    /// The skin of a mesh: a name hash and a bind pose for each bone, and weights for each vertex.
    struct BoneData {
        std::vector<AvatarBoneWeight> boneWeights;
        std::vector<std::int32_t> boneNames;
        std::vector<Mat4> bindPoses;
        std::int32_t rootBoneName = 0;
    };

    struct Contents {
        /// Names the vertex order; diffs and match tables refer to it.
        std::uint32_t meshCode = 0;
        std::string guid;
        MeshChannels channels;
        std::array<std::vector<Vec2>, 4> uvs;
        /// At most eight sub-meshes.
        std::vector<std::vector<std::int32_t>> trianglesGroup;
        BoneData skin;
    };

    MeshDataEntity();
    /// Takes over the handle's reference.
    explicit MeshDataEntity(TessilHandle handle);

    /// Replaces the whole mesh. Inconsistent contents throw InvalidDataError and change nothing.
    void Assign(const Contents& contents);
    Ref<MeshDataEntity> Clone() const;

    void OnPostRead() override { UpdateSubstractInfo(); }
    void UpdateSubstractInfo();
    /// Drops the cached arrays, the bone weights excepted, unless `forceCached` is set.
    void Update(bool updateSubtractInfo);

    std::uint32_t meshCode() const;
    std::int32_t rootBoneName() const;
    const std::string& guid();

    SharedArray<Vec3> vertices() { return GetVertices(false); }
    /// With `forceSync` the cached array is filled again.
    SharedArray<Vec3> GetVertices(bool forceSync);
    SharedArray<Vec3> normals();
    SharedArray<Vec4> tangents();
    SharedArray<Color32> colors32();
    SharedArray<Vec2> uv() { return UvSet(0); }
    SharedArray<Vec2> uv2() { return UvSet(1); }
    SharedArray<Vec2> uv3() { return UvSet(2); }
    SharedArray<Vec2> uv4() { return UvSet(3); }
    SharedArray<Mat4> bindPoses();
    SharedArray<AvatarBoneWeight> boneWeights();
    SharedArray<std::int32_t> boneNames();
    /// The vertex indices of each sub-mesh.
    SharedArray<std::vector<std::int32_t>> trianglesGroup();

    /// Fills the renderer's mesh and binds its bones; a mesh that had to be made is the caller's to destroy. Complete
    /// channels of `meshDiff` replace this mesh's, and `triangles`, unless empty, its sub-meshes.
    Handle<engine::Mesh> SetToEngineMesh(const Handle<engine::SkinnedMeshRenderer>& renderer, const BoneMap& boneMap,
                                         MeshDiffDataEntity* meshDiff = nullptr, TriangleLists triangles = {});
    /// Fills `mesh` without the skin.
    void SetToEngineStaticMesh(const Handle<engine::Mesh>& mesh);

    /// Set for the meshes that all avatars share.
    bool forceCached = false;
    SubtractInfo subtractInfo{};

private:
    struct Arrays {
        SharedArray<Vec3> vertices;
        SharedArray<Vec3> normals;
        SharedArray<Vec4> tangents;
        SharedArray<Color32> colors;
        std::array<SharedArray<Vec2>, 4> uvs;
        SharedArray<std::vector<std::int32_t>> triangles;
        SharedArray<Mat4> bindPoses;
        SharedArray<std::int32_t> boneNames;
    };

    void CopyField(FieldIndex field, std::uint32_t subIndex, void* buffer, std::size_t count) const;
    template <class T>
    SharedArray<T> GetFieldAsArray(SharedArray<T>& cache, FieldIndex field, int count, bool forceSync = false);
    SharedArray<Vec2> UvSet(int set);
    void BindBones(engine::SkinnedMeshRenderer& renderer, const BoneMap& boneMap);
    void FillUnskinned(engine::Mesh& mesh, MeshDiffDataEntity* meshDiff, TriangleLists triangles);

    std::string m_guid;
    Arrays m_arrays;
    SharedArray<AvatarBoneWeight> m_boneWeights;
};

using MeshBoneData = MeshDataEntity::BoneData;

} // namespace ADE

/// Carries a mesh through the runtime-data machinery; there is nothing to build.
class MeshData final : public RuntimeDataOf<ADE::MeshDataEntity> {
public:
    explicit MeshData(const Ref<ADE::MeshDataEntity>& dataEntity) : RuntimeDataOf(dataEntity) {}
};
