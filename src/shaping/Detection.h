#pragma once

#include "net/schema/ErrorCode.h"

#include <cstdint>
#include <span>
#include <vector>

/// What the native face texture generator reads from and writes to its analysis blocks, as the module sees it.
namespace AModules::Detection {

/// The generator's verdict on a photograph or an analysis: the server's codes, of which the generator gives none of
/// DataItemLost, LoginSessionExpired and NetError.
using ErrorCode = com::corvantad::qn::ErrorCode;

/// A point of a photograph, in its pixels from the top left.
struct Vector2 {
    float x = 0;
    float y = 0;

    bool operator==(const Vector2&) const = default;
};

struct ObjectDetection {};

/// What the front analysis is asked. It carries nothing yet.
struct AnalyseFrontFaceEx {
    ObjectDetection imageShape;
};

/// The landmarks of the last front analysis.
struct AnalyseFrontFaceResp {
    /// The points that a response block holds.
    static constexpr std::size_t kLandmarkSlots = 200;
    /// A count, then the slots, whatever the count.
    static constexpr std::size_t kBlockSize = 4 + kLandmarkSlots * 8;

    std::int32_t landmarksCount = 0;
    std::vector<Vector2> landmarks;

    /// Replaces the landmarks with those of a response block, little-endian. Throws engine::FormatError, leaving them
    /// as they were, when the block is short or its count is not one of its slots.
    void Read(std::span<const std::uint8_t> block);
};

/// The face turn's answer. It carries nothing yet.
struct AnalyseFaceYAngleResp {};

/// The final generation's answer. It carries nothing yet.
struct GenFaceTexResp {};

/// Reads a count and that many points from an area of `fixedCount` points, and moves `bytes` past the whole area.
/// Throws engine::FormatError, reading nothing and moving nothing, when `bytes` is shorter than the area or the count
/// is negative or more than `fixedCount`.
void ReadVector2Array(std::span<const std::uint8_t>& bytes, std::size_t fixedCount, std::int32_t& count,
                      std::vector<Vector2>& val);

} // namespace AModules::Detection
