/*
 * Hands out shared standard meshes, skeletons, triangle and vertex match tables, asking the
 * resource manager only when its own store has no entry yet. Each loader looks up its slot in the
 * one StandardData, fills it if it is empty and returns a reference to the same entity. Required
 * data that can't be found raises an error, while a vertex match table may be absent.
 */
#include "document/StandardAvatarData.h"

#include "document/entities/AvatarFaceDecalMeshTrianglesDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/MeshVertMatchDataEntity.h"
#include "document/entities/SkeletonDataEntity.h"
#include "tessil/api/assets.h"
#include "ui/BootStringTable.h"

#include <map>

namespace AModules::AResourceManager {

namespace {

struct StandardData {
    std::map<int, Ref<ADE::SkeletonDataEntity>> _StandardFaceSkeletonDatas;
    std::map<std::pair<StandardAvatarDataType, int>, Ref<ADE::MeshDataEntity>> _StandardAvatarMeshDatas;
    std::map<std::tuple<StandardAvatarDataType, std::uint32_t, std::uint32_t>, Ref<ADE::MeshVertMatchDataEntity>>
        _StandardAvatarMeshVertMatchDatas;
    Ref<ADE::AvatarFaceDecalMeshTrianglesDataEntity> _FaceDecalMeshTrianglesData;
};

// Every access goes through here, so the release function is registered before anything can be
// stored. It replaces the whole struct with an empty one; entities that callers still reference
// live on, and the next load builds new ones.
StandardData& Kept() {
    SetStandardDataRelease([] { Global<StandardData>() = {}; });
    return Global<StandardData>();
}

std::uint32_t CodeOf(StandardAvatarDataType dataType) {
    return static_cast<std::uint32_t>(dataType);
}

// Turns a zero handle into an exception before any entity is made from it.
template <class Entity>
Ref<Entity> Wrap(TessilHandle handle) {
    if (!handle)
        throw engine::Error(BootStringTable::Get("NetResourceNotFound"));
    return MakeRef<Entity>(handle);
}

} // namespace

Ref<ADE::MeshDataEntity> LoadStandardAvatarMeshData(StandardAvatarDataType dataType, int heelGrade) {
    // The subscript creates an empty entry for a new key. If Wrap throws, that entry stays empty,
    // so the next call tries the load again instead of returning a stale failure.
    Ref<ADE::MeshDataEntity>& mesh = Kept()._StandardAvatarMeshDatas[{dataType, heelGrade}];
    if (!mesh) {
        mesh =
            Wrap<ADE::MeshDataEntity>(AModules_ResourceManager_LoadStandardAvatarMeshData(CodeOf(dataType), heelGrade));
        mesh->forceCached = true;
    }
    return mesh;
}

Ref<ADE::SkeletonDataEntity> LoadStandardAvatarSkeletonData(StandardAvatarDataType dataType, int heelGrade) {
    Ref<ADE::SkeletonDataEntity>& skeleton = Kept()._StandardFaceSkeletonDatas[heelGrade];
    if (!skeleton) {
        skeleton = Wrap<ADE::SkeletonDataEntity>(
            AModules_ResourceManager_LoadStandardAvatarSkeletonData(CodeOf(dataType), heelGrade));
    }
    return skeleton;
}

Ref<ADE::AvatarFaceDecalMeshTrianglesDataEntity> LoadFaceDecalMeshTrianglesData() {
    auto& triangles = Kept()._FaceDecalMeshTrianglesData;
    if (!triangles) {
        triangles =
            Wrap<ADE::AvatarFaceDecalMeshTrianglesDataEntity>(AModules_ResourceManager_LoadFaceDecalMeshTrianglesData(
                CodeOf(StandardAvatarDataType::FaceDecalMeshTrianglesData), 0));
    }
    return triangles;
}

Ref<ADE::MeshVertMatchDataEntity> LoadStandardAvatarMeshVertMatchData(StandardAvatarDataType dataType,
                                                                      std::uint32_t meshCode,
                                                                      std::uint32_t matchMeshCode) {
    auto& table = Kept()._StandardAvatarMeshVertMatchDatas[{dataType, meshCode, matchMeshCode}];
    if (table)
        return table;
    // A missing table is no error here. The entry stays empty, so a later call for the same key
    // asks the archives again.
    if (TessilHandle handle =
            AModules_ResourceManager_LoadStandardAvatarMeshVertMatchData(CodeOf(dataType), meshCode, matchMeshCode))
        table = MakeRef<ADE::MeshVertMatchDataEntity>(handle);
    return table;
}

} // namespace AModules::AResourceManager
