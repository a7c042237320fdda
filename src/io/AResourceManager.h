#pragma once

#include "core/Types.h"

#include <string>

namespace AIO {
class Stream;
}

namespace ADE {
class AvatarFaceDecalMeshTrianglesDataEntity;
class MeshDataEntity;
class MeshVertMatchDataEntity;
class SkeletonDataEntity;
} // namespace ADE

/// The kinds of standard avatar data that the resource archives hold.
enum class StandardAvatarDataType : std::uint32_t {
    BodySkinMesh,
    Skeleton,
    NeckSeamLine,
    StrandEyelashMesh,
    EyeMesh,
    EyeShadowMesh,
    HeadMesh,
    HeadVertMatchData,
    HeadGenFaceStandardSkeletonMeshData,
    NailMesh,
    InferiorTeethMesh,
    SupeaiorTeethMeshData,
    TongueMeshData,
    FaceDecalMeshTrianglesData,
    EyelashBuilderData,
    EyelashDefaultMesh,
};

/// The resource archives that the native library reads from, and the standard avatar data built from them, each
/// loaded once and shared. Main thread only.
namespace AModules::AResourceManager {

/// Without `autoRemove` a name that was added already is ignored, and the archive is removed by Shutdown. Bytes that
/// are not an archive are logged and not added.
void AddResourceArchive(const std::string& archiveName, const AIO::Stream& dataStream, bool autoRemove);
bool IsResourceArchiveAdded(const std::string& archiveName);
void RemoveResourceArchive(const std::string& archiveName);

// These three throw when no archive has the data.
Ref<ADE::MeshDataEntity> LoadStandardAvatarMeshData(StandardAvatarDataType dataType, int heelGrade);
Ref<ADE::SkeletonDataEntity> LoadStandardAvatarSkeletonData(StandardAvatarDataType dataType, int heelGrade);
Ref<ADE::AvatarFaceDecalMeshTrianglesDataEntity> LoadFaceDecalMeshTrianglesData();
/// Empty when no archive has a table for the pair.
Ref<ADE::MeshVertMatchDataEntity> LoadStandardAvatarMeshVertMatchData(StandardAvatarDataType dataType,
                                                                      std::uint32_t meshCode,
                                                                      std::uint32_t matchMeshCode);

/// Removes the archives; with `clearEverything` also lets go of the standard data.
void Shutdown(bool clearEverything);

} // namespace AModules::AResourceManager
