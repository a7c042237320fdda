#pragma once

#include "document/DecalRegionType.h"
#include "document/entities/AvatarAccessoryDataEntityBase.h"

#include <map>

namespace ADE {

/// Which triangles of the head belong to each region of the face, and where the regions lie in the face texture.
class AvatarFaceDecalMeshTrianglesDataEntity final : public NativeDataEntity {
public:
    using Region = AModules::AvatarFaceDecal::DecalRegionType;

    AvatarFaceDecalMeshTrianglesDataEntity();
    /// Takes over the handle's reference.
    explicit AvatarFaceDecalMeshTrianglesDataEntity(TessilHandle handle);

    /// Indices of head vertices, three for each triangle; none for an unknown key. Fetched once and kept.
    const std::vector<std::int32_t>& Item(Region key);
    /// Throws when the indices are not whole triangles of a head with that many vertices.
    void SetTriangles(Region key, std::span<const std::int32_t> indices, std::uint32_t headVertexCount);

    /// One vector for each region below Num.
    std::vector<Vec4> regions() const;
    void SetRegion(Region key, const Vec4& region);
    /// The regions of the standard head.
    static std::vector<Vec4> decalRegions();

    void OnPostRead() override { _Triangles.clear(); }

private:
    std::map<Region, std::vector<std::int32_t>> _Triangles;
};

} // namespace ADE
