#pragma once

#include "document/entities/AvatarAccessoryDataEntityBase.h"

namespace ADE {

class MeshDataEntity;

/// For each eyelid, which line of eyelash vertices grows from which face vertex.
class MotionFaceEyelashRelationDataEntity final : public Framed<"mferde__", 0> {
public:
    using Indices = std::vector<std::int32_t>;
    using Lines = std::vector<Indices>;

    MotionFaceEyelashRelationDataEntity() = default;
    MotionFaceEyelashRelationDataEntity(Indices upRoots, Lines upLines, Indices downRoots, Lines downLines);

    void WriteTo(AIO::ABinaryWriter& writer) const override;
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) override;

    Indices mUpEyelidRootVertexIndexs;
    Lines mUpEyelashLineVertexIndexs;
    Indices mDownEyelidRootVertexIndexs;
    Lines mDownEyelashLineVertexIndexs;
};

/// The same relation as an artist gives it: by positions. Entry i of an eyelid list pairs with entry i of its eyelash
/// list.
class MotionFaceEyelashRelationTable {
public:
    using Indices = MotionFaceEyelashRelationDataEntity::Indices;
    using Lines = MotionFaceEyelashRelationDataEntity::Lines;

    struct VertexInfo {
        std::string mName;
        Vec3 mPosition{0};
    };
    using VertexInfos = std::vector<VertexInfo>;

    /// None when a mesh is missing, the lists do not pair up, or a position finds no vertex.
    Ref<MotionFaceEyelashRelationDataEntity>
    buildDataEntity(const Ref<MeshDataEntity>& standardFaceMeshDataEntity,
                    const Ref<MeshDataEntity>& standardEyelashMeshDataEntity) const;

    static bool checkVertexInfoPairs(const VertexInfos& eyelidVertexInfos, const VertexInfos& eyelashVertexInfos);
    static bool checkVertexIndexPairs(const Indices& eyelidVertexIndexs, const Lines& eyelashLineVertexIndexs);
    static bool matchVertexIndexs(std::string_view typeName, MeshDataEntity& standardMeshDataEntity,
                                  const VertexInfos& vertexInfos, Indices& matchedVertexIndexs);
    static bool matchLineVertexIndexs(std::string_view typeName, MeshDataEntity& standardMeshDataEntity,
                                      const VertexInfos& rootVertexInfos, Lines& matchedLineVertexIndexs);
    /// The first of the nearest vertices; -1 when there is none.
    static std::int32_t FindNearestVertexIndex(Vec3 pos, std::span<const Vec3> meshVertics);
    /// The vertices that share the reference's u and its half of the uv square, by ascending v.
    static Indices FindSameUSortVLineVertexIndexs(std::int32_t referenceIndex, const std::vector<Vec2>& meshUVs);

    VertexInfos mUpEyelidRootVertexInfos;
    VertexInfos mUpEyelashRootVertexInfos;
    VertexInfos mDownEyelidRootVertexInfos;
    VertexInfos mDownEyelashRootVertexInfos;
};

} // namespace ADE
