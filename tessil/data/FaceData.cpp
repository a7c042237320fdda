/*
 * Resolves the index ranges of face regions, checks region and decal data, and keeps the latest
 * front-face result. Regions store only offsets into a shared index list, so the lookups rely on
 * validation having run first. The latest result is shared by the process and is read and replaced
 * under one mutex.
 */
#include "tessil/data/FaceData.h"

#include "tessil/core/Environment.h"
#include "tessil/data/Checks.h"

#include <mutex>

namespace tessil {
namespace {

struct LastAnalysis final : Service {
    // Goes through the setter so that clearing takes the lock as well; the result is dropped
    // whatever the flag says.
    void Shutdown(bool /*clearEverything*/) override { SetLastFrontFaceShape(std::nullopt); }

    std::mutex mutex;
    std::optional<DetectedFaceShape> shape;
} lastAnalysis;

} // namespace

std::span<const std::int32_t> ControlVertexRegions::ControlVertices(const ControlVertexRegion& region) const {
    // subspan does not check its range, so the region must belong to this object. The view lasts
    // only until the index list changes.
    return std::span(mergedIndices).subspan(region.info.baseControlVertIndex, region.info.controlVertCount);
}

std::span<const std::int32_t> ControlVertexRegions::SelectedVertices(const ControlVertexRegion& region) const {
    return std::span(mergedIndices).subspan(region.info.baseVertIndex, region.info.vertCount);
}

void ControlVertexRegions::Validate() const {
    // The sum is made in 64 bits: first 4294967295 and count 2 give 4294967297, where 32 bits
    // would wrap to 1 and pass.
    const auto fits = [this](std::uint64_t first, std::uint64_t count) {
        return first + count <= mergedIndices.size();
    };
    for (const auto& [name, info, distances] : regions) {
        Require(fits(info.baseControlVertIndex, info.controlVertCount) && fits(info.baseVertIndex, info.vertCount),
                "A control-vertex region reaches beyond the index list.");
        Require(distances.size() == info.controlVertCount, "Each control vertex needs a distance.");
    }
    Require(std::ranges::all_of(mergedIndices, [](std::int32_t index) { return index >= 0; }),
            "A control-vertex region has a negative vertex index.");
}

std::span<const std::int32_t> DecalTriangles::IndicesOf(std::int32_t key) const {
    const auto found = triangles.find(key);
    // The result points into the map, so replacing this key's list invalidates it.
    return found != triangles.end() ? found->second : std::span<const std::int32_t>();
}

void DecalTriangles::Validate() const {
    for (const auto& [region, indices] : triangles) {
        Require(indices.size() % 3 == 0, "A decal region ends in the middle of a triangle.");
        Require(AllInRange(indices, vertexCount), "A decal triangle names a vertex outside the head.");
    }
}

void SetLastFrontFaceShape(std::optional<DetectedFaceShape> shape) {
    const std::scoped_lock lock(lastAnalysis.mutex);
    lastAnalysis.shape = std::move(shape);
}

std::optional<DetectedFaceShape> LastFrontFaceShape() {
    const std::scoped_lock lock(lastAnalysis.mutex);
    // Copied while the lock is held, so the caller never refers to the guarded value.
    return lastAnalysis.shape;
}

} // namespace tessil
