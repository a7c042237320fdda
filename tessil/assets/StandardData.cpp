/*
 * Builds avatar data objects from files in the added archives and returns them as handles that the
 * caller owns. The name is composed from the numeric arguments, looked up across the archives, and
 * the file found is parsed as the requested type.
 */
#include "tessil/api/assets.h"
#include "tessil/assets/ResourceArchive.h"
#include "tessil/data/DataObject.h"
#include "tessil/data/FaceData.h"
#include "tessil/data/Mesh.h"
#include "tessil/data/Skeleton.h"
#include "tessil/data/VertexMatch.h"

using namespace tessil;

namespace {

// Null means that no archive has the file, while a file that does not load as T throws.
template <class T>
TessilHandle Build(const std::string& name) {
    const Ptr<DataChunk> file = FindArchivedFile(name);
    if (!file)
        return nullptr;
    auto object = New<DataObject<T>>();
    if (!Load(*object, *file))
        throw std::runtime_error("the archived file " + name + " is damaged or of another kind");
    return object.Detach();
}

template <class T>
TessilHandle BuildForHeelGrade(uint32_t dataType, int32_t heelGrade) {
    return Guard([&] {
        TessilHandle object = Build<T>(ResourceArchive::StandardDataName(dataType, heelGrade));
        // Grade 0 is the fallback: for type 3 and grade 2, "standard/3/2" is tried before
        // "standard/3/0". A damaged file for the grade throws and does not fall back.
        return object ? object : Build<T>(ResourceArchive::StandardDataName(dataType, 0));
    });
}

} // namespace

TessilHandle AModules_ResourceManager_LoadStandardAvatarMeshData(uint32_t dataType, int32_t heelGrade) {
    return BuildForHeelGrade<Mesh>(dataType, heelGrade);
}

TessilHandle AModules_ResourceManager_LoadStandardAvatarSkeletonData(uint32_t dataType, int32_t heelGrade) {
    return BuildForHeelGrade<Skeleton>(dataType, heelGrade);
}

TessilHandle AModules_ResourceManager_LoadFaceDecalMeshTrianglesData(uint32_t dataType, int32_t heelGrade) {
    return BuildForHeelGrade<DecalTriangles>(dataType, heelGrade);
}

TessilHandle AModules_ResourceManager_LoadStandardAvatarMeshVertMatchData(uint32_t dataType, uint32_t meshCode,
                                                                          uint32_t matchMeshCode) {
    // There is no fallback here; a missing pair gives null.
    return Guard(
        [&] { return Build<VertexMatch>(ResourceArchive::VertMatchDataName(dataType, meshCode, matchMeshCode)); });
}
