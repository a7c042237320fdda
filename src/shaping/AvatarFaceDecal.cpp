/*
 * Gives the decal rectangles of the face, loaded from the document entity into a global cache and
 * looked up by region type.
 */
#include "shaping/AvatarFaceDecal.h"

#include "document/entities/AvatarFaceDecalMeshTrianglesDataEntity.h"

namespace AModules::AvatarFaceDecal {

const std::vector<Vec4>& decalRegions() {
    struct Cache {
        std::vector<Vec4> _DecalRegions;
    };
    std::vector<Vec4>& regions = Global<Cache>()._DecalRegions;
    if (regions.empty())
        regions = ADE::AvatarFaceDecalMeshTrianglesDataEntity::decalRegions();
    return regions;
}

Vec4 regionOf(DecalRegionType type) {
    // A negative type turns into a huge index, so the single comparison below rejects it too.
    const auto index = static_cast<std::size_t>(type);
    if (index >= decalRegions().size())
        throw engine::OutOfRangeError("The face has no decal region " + std::to_string(static_cast<int>(type)));
    return decalRegions()[index];
}

} // namespace AModules::AvatarFaceDecal
