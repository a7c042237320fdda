#pragma once

#include "tessil/api/data_records.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessil {

struct ControlVertexRegion {
    std::string name;
    ADE_ControlVertexRegionInfo info{};
    std::vector<float> controlVertDistances; ///< Of each control vertex along the region's line.

    static void Fields(auto& self, auto& io) { io(self.name, self.info, self.controlVertDistances); }
};

/// The regions of the head that are reshaped by dragging control vertices.
struct ControlVertexRegions {
    static constexpr std::string_view kTag = "tscvregn";

    std::vector<ControlVertexRegion> regions;
    std::vector<std::int32_t> mergedIndices; ///< Head vertices; the shaper checks them against its mesh.

    std::span<const std::int32_t> ControlVertices(const ControlVertexRegion& region) const;
    /// The vertices that the region's control vertices move.
    std::span<const std::int32_t> SelectedVertices(const ControlVertexRegion& region) const;

    void Validate() const;
    static void Fields(auto& self, auto& io) { io(self.regions, self.mergedIndices); }
};

/// The head triangles that each make-up region covers, and each region's place in the face texture.
struct DecalTriangles {
    static constexpr std::string_view kTag = "tsdecal_";

    std::uint32_t vertexCount = 0; ///< Of the head.
    std::map<std::int32_t, std::vector<std::int32_t>> triangles;
    std::array<glm::vec4, ADE_DecalRegionCount> regions{};

    /// Empty for an unknown key.
    std::span<const std::int32_t> IndicesOf(std::int32_t key) const;

    void Validate() const;
    static void Fields(auto& self, auto& io) { io(self.vertexCount, self.triangles, self.regions); }
};

/// The face that was found on a front photograph.
struct DetectedFaceShape {
    static constexpr std::string_view kTag = "tsdface_";

    std::uint32_t imageWidth = 0;
    std::uint32_t imageHeight = 0;
    std::vector<glm::vec2> landmarks; ///< In pixels, in the detector's order.

    static void Fields(auto& self, auto& io) { io(self.imageWidth, self.imageHeight, self.landmarks); }
};

/// The result of the latest front-face analysis, which the analyser sets from any thread.
void SetLastFrontFaceShape(std::optional<DetectedFaceShape> shape);
std::optional<DetectedFaceShape> LastFrontFaceShape();

} // namespace tessil
