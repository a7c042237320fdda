/*
 * Feeds hand-built byte blocks to the landmark reader and checks what it yields. Block pads a
 * little-endian count and its points to the full size; the tests pass the result to
 * AnalyseFrontFaceResp::Read or straight to ReadVector2Array, which consumes a span. A good block
 * replaces the earlier result, and a bad one throws FormatError and leaves the outputs and the
 * span as they were.
 */
#include "shaping/Detection.h"

#include "engine/base/Error.h"

#include <gmock/gmock.h>

namespace AModules::Detection {
namespace {

using testing::ElementsAre;

/// A response block of 1604 bytes: the count, then the points from slot 0, the other slots filled with 0xee so that a
/// read of too many points shows.
std::vector<std::uint8_t> Block(std::vector<std::uint8_t> countAndPoints) {
    // resize keeps the given bytes and writes 0xee only into those it appends; 1604 is 4 bytes of
    // count plus 200 points of 8 bytes.
    countAndPoints.resize(AnalyseFrontFaceResp::kBlockSize, 0xee);
    return countAndPoints;
}

const std::vector<std::uint8_t> kTwoPoints = {
    2, 0, 0,    0,    // the count
    0, 0, 0x80, 0x3f, // 1.0
    0, 0, 0,    0x40, // 2.0
    0, 0, 0,    0xbf, // -0.5
    0, 0, 0x70, 0x44, // 960.0
};

TEST(Detection, FrontResponseReadsItsCountOfLandmarksAndANewResponseReplacesThem) {
    AnalyseFrontFaceResp response;
    response.Read(Block(kTwoPoints));
    EXPECT_EQ(response.landmarksCount, 2);
    EXPECT_THAT(response.landmarks, ElementsAre(Vector2{1, 2}, Vector2{-0.5f, 960}));

    response.Read(Block({
        1, 0, 0, 0,       // the count
        0, 0, 0, 0x40,    // 2.0
        0, 0, 0x80, 0x3f, // 1.0
    }));
    EXPECT_EQ(response.landmarksCount, 1);
    EXPECT_THAT(response.landmarks, ElementsAre(Vector2{2, 1}));

    response.Read(Block({0, 0, 0, 0}));
    EXPECT_EQ(response.landmarksCount, 0);
    EXPECT_TRUE(response.landmarks.empty());
}

TEST(Detection, ReaderMovesPastTheWholeAreaWhateverTheCount) {
    // 200 is the highest count that fits. For 0 and 2 the reader must still skip 4 + 200 * 8
    // bytes, so that only the 0x7a behind the block is left.
    for (const std::uint8_t count : {0, 2, 200}) {
        SCOPED_TRACE(int{count});
        std::vector<std::uint8_t> bytes = Block({count, 0, 0, 0});
        bytes.push_back(0x7a);
        std::span<const std::uint8_t> rest = bytes;
        // -1 is no valid count, so the case of 0 also proves that the count is written.
        std::int32_t read = -1;
        std::vector<Vector2> points;
        ReadVector2Array(rest, 200, read, points);
        EXPECT_EQ(read, count);
        EXPECT_EQ(points.size(), std::size_t{count});
        ASSERT_EQ(rest.size(), 1);
        EXPECT_EQ(rest[0], 0x7a);
    }
}

TEST(Detection, CountOutsideTheBlockOrAShortBlockIsAFormatErrorThatChangesNothing) {
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"201 points", Block({201, 0, 0, 0})},
        {"a negative count", Block({0xff, 0xff, 0xff, 0xff})},
        {"a count of 2^31 - 1", Block({0xff, 0xff, 0xff, 0x7f})},
        {"a block a byte short", std::vector<std::uint8_t>(AnalyseFrontFaceResp::kBlockSize - 1, 0)},
        {"no block", {}},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        AnalyseFrontFaceResp response;
        // A good read comes first, so that a failed one has two landmarks it could spoil.
        response.Read(Block(kTwoPoints));
        EXPECT_THROW(response.Read(bytes), engine::FormatError);
        EXPECT_EQ(response.landmarksCount, 2);
        EXPECT_EQ(response.landmarks.size(), 2);

        std::span<const std::uint8_t> rest = bytes;
        std::int32_t count = 7;
        std::vector<Vector2> points(3);
        EXPECT_THROW(ReadVector2Array(rest, 200, count, points), engine::FormatError);
        EXPECT_EQ(rest.size(), bytes.size());
        EXPECT_EQ(count, 7);
        EXPECT_EQ(points.size(), 3);
    }
}

} // namespace
} // namespace AModules::Detection
