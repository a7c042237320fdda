/*
 * Turns paired eyelid and eyelash positions into vertex indices on two standard meshes, and stores
 * the result. buildDataEntity checks that the position lists pair up, then finds the nearest face
 * vertex for each eyelid position. For each eyelash position it finds the nearest lash vertex and
 * follows a line of vertices from there through the uv map. The upper and the lower lid go through
 * the same steps separately. The resulting entity writes and reads its index lists with the upper
 * lid first.
 */
#include "document/entities/MotionFaceEyelashRelation.h"

#include "document/entities/MeshDataEntity.h"
#include "io/ABinaryReader.h"
#include "io/ABinaryWriter.h"

#include <map>

namespace ADE {
namespace {

using Entity = MotionFaceEyelashRelationDataEntity;

// Writes the roots, the number of lines, then the lines. ReadLid relies on this order, so the two
// must change together.
void WriteLid(AIO::ABinaryWriter& writer, const Entity::Indices& roots, const Entity::Lines& lines) {
    writer.Write(roots);
    writer.WriteCount(lines.size());
    for (const Entity::Indices& line : lines)
        writer.Write(line);
}

void ReadLid(AIO::ABinaryReader& reader, Entity::Indices& roots, Entity::Lines& lines) {
    roots = reader.ReadIntArray();
    lines.resize(reader.ReadCount(sizeof(std::uint32_t)));
    for (Entity::Indices& line : lines)
        line = reader.ReadIntArray();
}

} // namespace

MotionFaceEyelashRelationDataEntity::MotionFaceEyelashRelationDataEntity(Indices upRoots, Lines upLines,
                                                                         Indices downRoots, Lines downLines)
    : mUpEyelidRootVertexIndexs(std::move(upRoots)), mUpEyelashLineVertexIndexs(std::move(upLines)),
      mDownEyelidRootVertexIndexs(std::move(downRoots)), mDownEyelashLineVertexIndexs(std::move(downLines)) {}

void MotionFaceEyelashRelationDataEntity::WriteTo(AIO::ABinaryWriter& writer) const {
    WriteLid(writer, mUpEyelidRootVertexIndexs, mUpEyelashLineVertexIndexs);
    WriteLid(writer, mDownEyelidRootVertexIndexs, mDownEyelashLineVertexIndexs);
}

void MotionFaceEyelashRelationDataEntity::ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& /*header*/) {
    ReadLid(reader, mUpEyelidRootVertexIndexs, mUpEyelashLineVertexIndexs);
    ReadLid(reader, mDownEyelidRootVertexIndexs, mDownEyelashLineVertexIndexs);
}

Ref<Entity>
MotionFaceEyelashRelationTable::buildDataEntity(const Ref<MeshDataEntity>& standardFaceMeshDataEntity,
                                                const Ref<MeshDataEntity>& standardEyelashMeshDataEntity) const {
    // An empty list fails the pair check too, so both lids need at least one pair.
    if (!standardFaceMeshDataEntity || !standardEyelashMeshDataEntity ||
        !checkVertexInfoPairs(mUpEyelidRootVertexInfos, mUpEyelashRootVertexInfos) ||
        !checkVertexInfoPairs(mDownEyelidRootVertexInfos, mDownEyelashRootVertexInfos))
        return nullptr;

    MeshDataEntity& face = *standardFaceMeshDataEntity;
    MeshDataEntity& lashes = *standardEyelashMeshDataEntity;
    Indices upRoots, downRoots;
    Lines upLines, downLines;
    // The chain stops at the first list that fails, so the log names the misses of one list per
    // run, not of all four.
    if (!matchVertexIndexs("UpEyelid", face, mUpEyelidRootVertexInfos, upRoots) ||
        !matchLineVertexIndexs("UpEyelash", lashes, mUpEyelashRootVertexInfos, upLines) ||
        !matchVertexIndexs("DownEyelid", face, mDownEyelidRootVertexInfos, downRoots) ||
        !matchLineVertexIndexs("DownEyelash", lashes, mDownEyelashRootVertexInfos, downLines) ||
        !checkVertexIndexPairs(upRoots, upLines) || !checkVertexIndexPairs(downRoots, downLines))
        return nullptr;
    return MakeRef<Entity>(std::move(upRoots), std::move(upLines), std::move(downRoots), std::move(downLines));
}

bool MotionFaceEyelashRelationTable::checkVertexInfoPairs(const VertexInfos& eyelidVertexInfos,
                                                          const VertexInfos& eyelashVertexInfos) {
    return !eyelidVertexInfos.empty() && eyelidVertexInfos.size() == eyelashVertexInfos.size();
}

bool MotionFaceEyelashRelationTable::checkVertexIndexPairs(const Indices& eyelidVertexIndexs,
                                                           const Lines& eyelashLineVertexIndexs) {
    return !eyelidVertexIndexs.empty() && eyelidVertexIndexs.size() == eyelashLineVertexIndexs.size();
}

bool MotionFaceEyelashRelationTable::matchVertexIndexs(std::string_view typeName,
                                                       MeshDataEntity& standardMeshDataEntity,
                                                       const VertexInfos& vertexInfos, Indices& matchedVertexIndexs) {
    const SharedArray<Vec3> vertices = standardMeshDataEntity.GetVertices(true);
    bool allMatched = true;
    matchedVertexIndexs.clear();
    for (const VertexInfo& info : vertexInfos) {
        // A miss is stored as -1 rather than skipped, so that entry i still belongs to position i.
        // The loop goes on after it, so that one run logs all the misses of this list.
        if (matchedVertexIndexs.emplace_back(FindNearestVertexIndex(info.mPosition, vertices)) < 0) {
            Log::Error("MotionFaceEyelashRelationTable matchVertexIndexs faild, type name:{}, vertex name:{}", typeName,
                       info.mName);
            allMatched = false;
        }
    }
    return allMatched;
}

bool MotionFaceEyelashRelationTable::matchLineVertexIndexs(std::string_view typeName,
                                                           MeshDataEntity& standardMeshDataEntity,
                                                           const VertexInfos& rootVertexInfos,
                                                           Lines& matchedLineVertexIndexs) {
    bool allMatched = true;
    matchedLineVertexIndexs.clear();
    for (const VertexInfo& info : rootVertexInfos) {
        // Added before the search: a position that finds no vertex keeps an empty line, and the
        // later lines stay in step with their roots.
        Indices& line = matchedLineVertexIndexs.emplace_back();
        if (const std::int32_t root = FindNearestVertexIndex(info.mPosition, standardMeshDataEntity.vertices());
            root >= 0) {
            line = FindSameUSortVLineVertexIndexs(root, standardMeshDataEntity.uv().vector());
        } else {
            Log::Error("MotionFaceEyelashRelationTable matchLineVertexIndexs faild, type name:{}, root vertex name:{}",
                       typeName, info.mName);
            allMatched = false;
        }
    }
    return allMatched;
}

std::int32_t MotionFaceEyelashRelationTable::FindNearestVertexIndex(Vec3 pos, std::span<const Vec3> meshVertics) {
    std::int32_t nearest = -1;
    // Also limits the search, since a vertex 100000 units away or farther (1e10 when squared) does
    // not count. The strict comparison below keeps the first of equally near vertices.
    float nearestSquared = 1e10f;
    for (std::size_t i = 0; i < meshVertics.size(); ++i) {
        const Vec3 offset = meshVertics[i] - pos;
        if (const float squared = glm::dot(offset, offset); squared < nearestSquared) {
            nearest = static_cast<std::int32_t>(i);
            nearestSquared = squared;
        }
    }
    return nearest;
}

Entity::Indices MotionFaceEyelashRelationTable::FindSameUSortVLineVertexIndexs(std::int32_t referenceIndex,
                                                                               const std::vector<Vec2>& meshUVs) {
    constexpr float kSameU = 1e-4f;
    // Throws std::out_of_range when the mesh has too few uvs to include the root vertex.
    const Vec2 reference = meshUVs.at(referenceIndex);
    // Each half of the uv square holds its own lines, split at v = 0.5. A root at v = 0.62
    // searches from 0.5 up to but not including 1.0; one at v = 0.3 searches from 0 up to but not
    // including 0.5.
    const float lowestV = reference.y >= 0.5f ? 0.5f : 0.0f;

    // Keyed by v, so that walking the map gives the line in ascending v. If root 4 has v = 0.6
    // and, at the same u, vertex 2 has 0.7 and vertex 7 has 0.9, the line is 4, 2, 7. The root
    // goes in first and belongs to the line whatever its own v is.
    std::map<float, std::int32_t> byV{{reference.y, referenceIndex}};
    for (std::int32_t i = 0; std::cmp_less(i, meshUVs.size()); ++i) {
        const Vec2 uv = meshUVs[i];
        const bool onLine = std::abs(uv.x - reference.x) <= kSameU && uv.y >= lowestV && uv.y < lowestV + 0.5f;
        // The root is in the map already and must not clash with itself. Another vertex with
        // exactly the same v would have no defined place in the line; the exception passes through
        // buildDataEntity, which returns null only for its other failures.
        if (i != referenceIndex && onLine && !byV.try_emplace(uv.y, i).second)
            throw engine::DuplicateKeyError("Two vertices of an eyelash line have the same v.");
    }
    Indices line;
    for (const auto& [v, index] : byV)
        line.push_back(index);
    return line;
}

} // namespace ADE
