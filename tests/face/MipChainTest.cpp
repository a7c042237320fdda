/*
 * Extends a single-valued picture to a full mip chain and checks its size.
 */
#include "tessil/gl/Pixels.h"

#include <gtest/gtest.h>

namespace {

TEST(MipChain, TakesNoMoreMemoryThanItsLevels) {
    tessil::Pixels pixels{{.width = 1024, .height = 512}, tessil::Bytes(1024 * 512 * 4, 0x80)};
    tessil::ExtendMipChain(pixels, 20);
    // 1024 halves ten times down to 1, so 20 requested levels end at 11.
    EXPECT_EQ(pixels.shape.mipCount, 11U);
    EXPECT_EQ(pixels.bytes.size(), pixels.shape.byteSize());
    EXPECT_EQ(pixels.bytes.capacity(), pixels.bytes.size());
    EXPECT_EQ(pixels.bytes.back(), 0x80);
}

} // namespace
