#pragma once

#include "core/Types.h"

#include <string>

namespace AIO {
class Stream;
}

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

/// The resource archives that the native library reads from. The standard avatar data built from them are in
/// document/StandardAvatarData.h. Main thread only.
namespace AModules::AResourceManager {

/// Without `autoRemove` a name that was added already is ignored, and the archive is removed by Shutdown. Bytes that
/// are not an archive are logged and not added.
void AddResourceArchive(const std::string& archiveName, const AIO::Stream& dataStream, bool autoRemove);
bool IsResourceArchiveAdded(const std::string& archiveName);
void RemoveResourceArchive(const std::string& archiveName);

/// Removes the archives; with `clearEverything` also lets go of the standard data.
void Shutdown(bool clearEverything);
/// How Shutdown lets go of the standard data, which are kept above this folder: their keeper installs it.
void SetStandardDataRelease(void (*release)());

} // namespace AModules::AResourceManager
