/*
 * Gives access to head regions that live in a native object and caches what has been asked for.
 * UpdateSubstractInfo sizes the region list, GetRegion fills an entry on first request, and
 * GetRegionArray fetches an array into a member of that entry. The list must match the native
 * region count, so AddRegion and OnPostRead both refresh it.
 */
#include "document/entities/ControlVertexShapeDataEntity.h"

#include "document/entities/NativeExchange.h"
#include "engine/base/NameHash.h"

namespace ADE {

const std::vector<std::uint32_t>&
ControlVertexShapeDataEntity::Region::GetControlVertexNameHashes(std::string_view regionName) {
    if (_CVNameHashes.empty()) {
        // Each name is the region's name followed by the vertex's position: "Brow" with three
        // control vertices gives the hashes of Brow0, Brow1 and Brow2.
        for (std::uint32_t i = 0; i < info.controlVertCount; ++i)
            _CVNameHashes.push_back(static_cast<std::uint32_t>(engine::NameHash(fmt::format("{}{}", regionName, i))));
    }
    return _CVNameHashes;
}

ControlVertexShapeDataEntity::ControlVertexShapeDataEntity()
    : NativeDataEntity(ADE_ControlVertexShapeDataEntity_New(), "ControlVertexShapeDataEntity.New") {}

void ControlVertexShapeDataEntity::AddRegion(const std::string& name, const RegionInfo& geometry,
                                             std::span<const std::int32_t> controlVertices,
                                             std::span<const float> distances,
                                             std::span<const std::int32_t> selection) {
    RequireAccepted(ADE_ControlVertexShapeDataEntity_AddRegion(nativeHandle(), name.c_str(), &geometry,
                                                               NativeArray(controlVertices), NativeArray(distances),
                                                               NativeArray(selection)),
                    "ControlVertexShapeDataEntity.AddRegion");
    UpdateSubstractInfo();
}

void ControlVertexShapeDataEntity::UpdateSubstractInfo() {
    ADE_ControlVertexShapeDataEntity_GetSubtractInfo(nativeHandle(), &subtractInfo);
    // Growing the list keeps the regions cached so far. This fits AddRegion, which appends and so
    // leaves earlier indices as they are.
    _Regions.resize(subtractInfo.regionCount);
}

// The value for an unknown name is 4294967295, which GetRegion refuses as out of range, so callers
// that expect unknown names must test for it first.
std::uint32_t ControlVertexShapeDataEntity::GetRegionIndex(const std::string& regionName) const {
    return ADE_ControlVertexShapeDataEntity_GetRegionIndex(nativeHandle(), regionName.c_str());
}

std::shared_ptr<ControlVertexShapeDataEntity::Region>
ControlVertexShapeDataEntity::GetRegion(std::uint32_t regionIndex) {
    if (regionIndex >= _Regions.size())
        throw engine::OutOfRangeError("GetControlVertPositions");
    std::shared_ptr<Region>& region = _Regions[regionIndex];
    if (!region) {
        const RegionInfo info = ADE_ControlVertexShapeDataEntity_GetRegionInfo(nativeHandle(), regionIndex);
        // A region without control vertices is not cached, so its entry stays null and each call
        // asks the native side again.
        if (info.controlVertCount > 0)
            region = std::make_shared<Region>(info);
    }
    return region;
}

// The member pointer selects both the cache to fill and the element type. The length is always the
// number of control vertices, so a field of another length, such as the selection, cannot be
// fetched this way.
template <class T>
SharedArray<T> ControlVertexShapeDataEntity::GetRegionArray(std::uint32_t regionIndex, FieldIndex field,
                                                            SharedArray<T> Region::*cache) {
    const std::shared_ptr<Region> region = GetRegion(regionIndex);
    if (!region)
        return {};
    return std::invoke(cache, *region).Fetch(region->info.controlVertCount, false, [&](T* buffer, std::size_t count) {
        // The field goes over as its position in FieldIndex, for instance 2 for the distances, so
        // reordering that enum would fetch the wrong data.
        ADE_ControlVertexShapeDataEntity_GetArrayFieldData(nativeHandle(), static_cast<std::uint32_t>(field),
                                                           regionIndex, buffer, static_cast<std::uint32_t>(count));
    });
}

SharedArray<std::int32_t> ControlVertexShapeDataEntity::GetControlVertexInMeshIndices(std::uint32_t regionIndex) {
    return GetRegionArray(regionIndex, FieldIndex::RegionControlVertIndices, &Region::controlVertInMeshIndices);
}

SharedArray<float> ControlVertexShapeDataEntity::GetControlVertexDistances(std::uint32_t regionIndex) {
    return GetRegionArray(regionIndex, FieldIndex::RegionControlVertDistances, &Region::controlVertDistances);
}

} // namespace ADE
