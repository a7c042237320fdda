#include "io/AResourceManager.h"

#include "document/entities/AvatarFaceDecalMeshTrianglesDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/MeshVertMatchDataEntity.h"
#include "document/entities/SkeletonDataEntity.h"
#include "io/Stream.h"
#include "tessil/api/assets.h"
#include "ui/BootStringTable.h"

#include <map>
#include <set>

namespace AModules::AResourceManager {

namespace {

struct Archives {
    std::set<std::string> _AddedResourceArchives;
};

struct StandardData {
    std::map<int, Ref<ADE::SkeletonDataEntity>> _StandardFaceSkeletonDatas;
    std::map<std::pair<StandardAvatarDataType, int>, Ref<ADE::MeshDataEntity>> _StandardAvatarMeshDatas;
    std::map<std::tuple<StandardAvatarDataType, std::uint32_t, std::uint32_t>, Ref<ADE::MeshVertMatchDataEntity>>
        _StandardAvatarMeshVertMatchDatas;
    Ref<ADE::AvatarFaceDecalMeshTrianglesDataEntity> _FaceDecalMeshTrianglesData;
};

std::uint32_t CodeOf(StandardAvatarDataType dataType) {
    return static_cast<std::uint32_t>(dataType);
}

template <class Entity>
Ref<Entity> Wrap(TessilHandle handle) {
    if (!handle)
        throw engine::Error(BootStringTable::Get("NetResourceNotFound"));
    return MakeRef<Entity>(handle);
}

} // namespace

void AddResourceArchive(const std::string& archiveName, const AIO::Stream& dataStream, bool autoRemove) {
    std::set<std::string>& added = Global<Archives>()._AddedResourceArchives;
    if (!autoRemove && added.contains(archiveName))
        return;
    if (AModules_ResourceManager_AddArchive(archiveName.c_str(), dataStream.natvieHandle(), autoRemove) && !autoRemove)
        added.insert(archiveName);
}

bool IsResourceArchiveAdded(const std::string& archiveName) {
    return Global<Archives>()._AddedResourceArchives.contains(archiveName) ||
           AModules_ResourceManager_HasArchive(archiveName.c_str());
}

void RemoveResourceArchive(const std::string& archiveName) {
    Global<Archives>()._AddedResourceArchives.erase(archiveName);
    AModules_ResourceManager_RemoveArchive(archiveName.c_str());
}

Ref<ADE::MeshDataEntity> LoadStandardAvatarMeshData(StandardAvatarDataType dataType, int heelGrade) {
    Ref<ADE::MeshDataEntity>& mesh = Global<StandardData>()._StandardAvatarMeshDatas[{dataType, heelGrade}];
    if (!mesh) {
        mesh =
            Wrap<ADE::MeshDataEntity>(AModules_ResourceManager_LoadStandardAvatarMeshData(CodeOf(dataType), heelGrade));
        mesh->forceCached = true;
    }
    return mesh;
}

Ref<ADE::SkeletonDataEntity> LoadStandardAvatarSkeletonData(StandardAvatarDataType dataType, int heelGrade) {
    Ref<ADE::SkeletonDataEntity>& skeleton = Global<StandardData>()._StandardFaceSkeletonDatas[heelGrade];
    if (!skeleton) {
        skeleton = Wrap<ADE::SkeletonDataEntity>(
            AModules_ResourceManager_LoadStandardAvatarSkeletonData(CodeOf(dataType), heelGrade));
    }
    return skeleton;
}

Ref<ADE::AvatarFaceDecalMeshTrianglesDataEntity> LoadFaceDecalMeshTrianglesData() {
    auto& triangles = Global<StandardData>()._FaceDecalMeshTrianglesData;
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
    auto& table = Global<StandardData>()._StandardAvatarMeshVertMatchDatas[{dataType, meshCode, matchMeshCode}];
    if (table)
        return table;
    if (TessilHandle handle =
            AModules_ResourceManager_LoadStandardAvatarMeshVertMatchData(CodeOf(dataType), meshCode, matchMeshCode))
        table = MakeRef<ADE::MeshVertMatchDataEntity>(handle);
    return table;
}

void Shutdown(bool clearEverything) {
    for (const std::string& name : std::exchange(Global<Archives>()._AddedResourceArchives, {}))
        AModules_ResourceManager_RemoveArchive(name.c_str());
    if (clearEverything)
        Global<StandardData>() = {};
}

} // namespace AModules::AResourceManager
