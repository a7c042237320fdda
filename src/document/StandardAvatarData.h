#pragma once

#include "core/Types.h"
#include "io/AResourceManager.h"

namespace ADE {
class AvatarFaceDecalMeshTrianglesDataEntity;
class MeshDataEntity;
class MeshVertMatchDataEntity;
class SkeletonDataEntity;
} // namespace ADE

/// The standard avatar data built from the resource archives, each loaded once and shared until
/// AResourceManager::Shutdown(true). Main thread only.
namespace AModules::AResourceManager {

// These three throw when no archive has the data.
Ref<ADE::MeshDataEntity> LoadStandardAvatarMeshData(StandardAvatarDataType dataType, int heelGrade);
Ref<ADE::SkeletonDataEntity> LoadStandardAvatarSkeletonData(StandardAvatarDataType dataType, int heelGrade);
Ref<ADE::AvatarFaceDecalMeshTrianglesDataEntity> LoadFaceDecalMeshTrianglesData();
/// Empty when no archive has a table for the pair.
Ref<ADE::MeshVertMatchDataEntity> LoadStandardAvatarMeshVertMatchData(StandardAvatarDataType dataType,
                                                                      std::uint32_t meshCode,
                                                                      std::uint32_t matchMeshCode);

} // namespace AModules::AResourceManager
