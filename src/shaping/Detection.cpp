/*
 * Decodes a block of points byte by byte, so neither the host's byte order nor the alignment of
 * the block matters. The size and the count are checked first, the points are gathered aside, and
 * the caller's count, vector and span change last.
 */
#include "shaping/Detection.h"

#include "engine/base/Error.h"

#include <fmt/format.h>

#include <bit>

namespace AModules::Detection {

namespace {

std::uint32_t LittleEndianWord(std::span<const std::uint8_t> bytes) {
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < 4; ++i)
        word |= std::uint32_t{bytes[i]} << (8 * i);
    return word;
}

} // namespace

void ReadVector2Array(std::span<const std::uint8_t>& bytes, std::size_t fixedCount, std::int32_t& count,
                      std::vector<Vector2>& val) {
    constexpr std::size_t kPointSize = 8;
    // The landmark block has 200 slots, so its area is 4 + 200 * 8 = 1604 bytes; a count of 3
    // still takes up all of them.
    const std::size_t areaSize = 4 + fixedCount * kPointSize;
    if (bytes.size() < areaSize)
        throw engine::FormatError(
            fmt::format("A block of {} points needs {} bytes, not {}.", fixedCount, areaSize, bytes.size()));
    const auto read = static_cast<std::int32_t>(LittleEndianWord(bytes));
    if (read < 0 || static_cast<std::size_t>(read) > fixedCount)
        throw engine::FormatError(fmt::format("A block of {} points cannot hold {}.", fixedCount, read));

    std::vector<Vector2> points(static_cast<std::size_t>(read));
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto point = bytes.subspan(4 + i * kPointSize);
        points[i] = {std::bit_cast<float>(LittleEndianWord(point)),
                     std::bit_cast<float>(LittleEndianWord(point.subspan(4)))};
    }
    count = read;
    val = std::move(points);
    bytes = bytes.subspan(areaSize);
}

// The span is a copy, so the caller does not see the reader's advance past the area.
void AnalyseFrontFaceResp::Read(std::span<const std::uint8_t> block) {
    ReadVector2Array(block, kLandmarkSlots, landmarksCount, landmarks);
}

} // namespace AModules::Detection
