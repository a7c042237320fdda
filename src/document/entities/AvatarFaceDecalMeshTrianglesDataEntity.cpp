/*
 * Gives access to the triangles and rectangles of the face regions, which live in a native object
 * behind the handle. Triangle lists are copied into a map on first use, while the region vectors
 * are fetched on each call. Setters go to the native side first and throw when it refuses, so the
 * map does not take a list that was turned down.
 */
#include "document/entities/AvatarFaceDecalMeshTrianglesDataEntity.h"

#include "document/StandardAvatarData.h"
#include "tessil/api/data.h"

namespace ADE {

AvatarFaceDecalMeshTrianglesDataEntity::AvatarFaceDecalMeshTrianglesDataEntity()
    : AvatarFaceDecalMeshTrianglesDataEntity(ADE_AvatarFaceDecalMeshTrianglesDataEntity_New()) {}

AvatarFaceDecalMeshTrianglesDataEntity::AvatarFaceDecalMeshTrianglesDataEntity(TessilHandle handle)
    : NativeDataEntity(handle, "AvatarFaceDecalMeshTrianglesDataEntity") {}

const std::vector<std::int32_t>& AvatarFaceDecalMeshTrianglesDataEntity::Item(Region key) {
    // Adding the entry and learning whether it is new take one lookup. An empty result stays in
    // the map as well, so a key without triangles is not asked for again. References to other
    // entries survive the insertion, as a std::map does not move its elements.
    const auto [entry, isNew] = _Triangles.try_emplace(key);
    std::vector<std::int32_t>& indices = entry->second;
    if (isNew && nativeHandle()) {
        const auto nativeKey = static_cast<std::int32_t>(key);
        const std::uint32_t count =
            ADE_AvatarFaceDecalMeshTrianglesDataEntity_GetTriangleIndicesCount(nativeHandle(), nativeKey);
        indices.resize(count);
        ADE_AvatarFaceDecalMeshTrianglesDataEntity_GetTriangleIndices(nativeHandle(), nativeKey, indices.data(), count);
    }
    return indices;
}

void AvatarFaceDecalMeshTrianglesDataEntity::SetTriangles(Region key, std::span<const std::int32_t> indices,
                                                          std::uint32_t headVertexCount) {
    if (!ADE_AvatarFaceDecalMeshTrianglesDataEntity_SetTriangleIndices(
            nativeHandle(), headVertexCount, static_cast<std::int32_t>(key),
            {indices.data(), static_cast<std::uint32_t>(indices.size())}))
        throw engine::ArgumentError("These are no triangles of the head.");
    // Replaces a list fetched earlier, or adds the entry so that the next Item call finds it and
    // skips the native fetch.
    _Triangles[key].assign(indices.begin(), indices.end());
}

std::vector<Vec4> AvatarFaceDecalMeshTrianglesDataEntity::regions() const {
    constexpr auto kCount = static_cast<std::uint32_t>(Region::Num);
    std::vector<Vec4> regions(kCount, Vec4(0));
    // The native call fills kCount vectors through a pointer to the first float, which relies on
    // Vec4 being four floats in a row. Without a handle all of them stay zero.
    if (nativeHandle())
        ADE_AvatarFaceDecalMeshTrianglesDataEntity_GetDecalRegions(nativeHandle(), &regions.front().x, kCount);
    return regions;
}

void AvatarFaceDecalMeshTrianglesDataEntity::SetRegion(Region key, const Vec4& region) {
    if (!ADE_AvatarFaceDecalMeshTrianglesDataEntity_SetDecalRegion(nativeHandle(), static_cast<std::int32_t>(key),
                                                                   &region.x))
        throw engine::ArgumentError("This is no region of the face.");
}

std::vector<Vec4> AvatarFaceDecalMeshTrianglesDataEntity::decalRegions() {
    return AModules::AResourceManager::LoadFaceDecalMeshTrianglesData()->regions();
}

} // namespace ADE
