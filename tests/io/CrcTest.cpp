#include "io/Crc32.h"
#include "io/DataChunk.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

namespace {

std::uint32_t ByteByByte(std::span<const std::uint8_t> bytes) {
    std::uint32_t crc = 0;
    for (const std::uint8_t byte : bytes)
        crc = static_cast<std::uint32_t>(crc32(crc, &byte, 1));
    return crc;
}

// Long runs are folded in blocks of 16 bytes and the rest is taken byte by byte: every length around the block
// sizes, starting at every alignment within a block, gives the CRC of the bytes one by one.
TEST(CrcTest, EveryLengthAndAlignmentGivesTheBytewiseCrc) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> bytes(70'000);
    for (std::uint8_t& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    std::vector<std::size_t> sizes;
    for (std::size_t size = 1; size <= 200; ++size)
        sizes.push_back(size);
    for (const std::size_t size : {255, 256, 257, 1023, 1024, 4097, 65'536, 69'983})
        sizes.push_back(size);
    for (const std::size_t offset : {0, 1, 7, 8, 15}) {
        for (const std::size_t size : sizes) {
            const auto part = std::span<const std::uint8_t>(bytes).subspan(offset, size);
            ASSERT_EQ(GameKit::Crc32::CalCrc32(AIO::DataChunk(part)), ByteByByte(part)) << offset << " " << size;
        }
    }
    const std::string check = "123456789";
    EXPECT_EQ(GameKit::Crc32::CalCrc32(
                  AIO::DataChunk(std::span(reinterpret_cast<const std::uint8_t*>(check.data()), check.size()))),
              0xCBF43926u);
}

} // namespace
