#pragma once

#include "document/entities/AvatarAccessoryDataEntityBase.h"
#include "document/entities/SharedArray.h"
#include "tessil/api/data_records.h"

namespace ADE {

/// The regions of the head that the user reshapes by dragging control vertices.
class ControlVertexShapeDataEntity final : public NativeDataEntity {
public:
    using SubtractInfo = ADE_ControlVertexShapeInfo;
    using RegionInfo = ADE_ControlVertexRegionInfo;
    enum class FieldIndex : std::uint32_t {
        RegionControlVertIndices,
        RegionSelectionVertIndices,
        RegionControlVertDistances,
        RegionName,
    };

    class Region {
    public:
        explicit Region(const RegionInfo& regionInfo) : info(regionInfo) {}

        /// The ids of the control vertices in a parameter table. The name of the first call holds for good.
        const std::vector<std::uint32_t>& GetControlVertexNameHashes(std::string_view regionName);

        RegionInfo info;
        SharedArray<std::int32_t> controlVertInMeshIndices;
        SharedArray<float> controlVertDistances;

    private:
        std::vector<std::uint32_t> _CVNameHashes;
    };

    ControlVertexShapeDataEntity();

    /// Appends a region. Of `geometry` only the floats count; `selection` lists the vertices that the region moves.
    void AddRegion(const std::string& name, const RegionInfo& geometry, std::span<const std::int32_t> controlVertices,
                   std::span<const float> distances, std::span<const std::int32_t> selection);

    void OnPostRead() override { UpdateSubstractInfo(); }
    void UpdateSubstractInfo();

    /// All bits set for an unknown name.
    std::uint32_t GetRegionIndex(const std::string& regionName) const;
    // These three give nothing for a region without control vertices, and throw OutOfRangeError for a bad index.
    std::shared_ptr<Region> GetRegion(std::uint32_t regionIndex);
    SharedArray<std::int32_t> GetControlVertexInMeshIndices(std::uint32_t regionIndex);
    SharedArray<float> GetControlVertexDistances(std::uint32_t regionIndex);

    SubtractInfo subtractInfo{};

private:
    template <class T>
    SharedArray<T> GetRegionArray(std::uint32_t regionIndex, FieldIndex field, SharedArray<T> Region::*cache);

    std::vector<std::shared_ptr<Region>> _Regions;
};

} // namespace ADE
