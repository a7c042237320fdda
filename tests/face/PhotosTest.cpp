/*
 * Builds PNG and JPEG files in memory, passes them whole or damaged to DecodePhoto, and checks the
 * pixels, the refusals and the largest allocation. The PNG files are assembled by hand so that a
 * header can contradict its rows, while the JPEG file comes from EncodeJpeg and has its size
 * patched in place. The last test follows the current photos through replacement and the two
 * shutdown calls, whose order matters.
 */
#include "tessil/face/Photos.h"

#include "tessil/api/core.h"
#include "tests/support/Allocations.h"

#include <gmock/gmock.h>
#include <zlib.h>

namespace {

using tessil::Bytes;
using testing::ElementsAreArray;

void BigEndian(Bytes& bytes, uint32_t value) {
    // Most significant byte first, as PNG wants it: 4001 is 0x0FA1 and becomes 00 00 0F A1.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

void Chunk(Bytes& file, const char* type, const Bytes& data) {
    BigEndian(file, static_cast<uint32_t>(data.size()));
    // The CRC covers the type and the data but not the length, so these two are joined before it
    // is taken.
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    file.insert(file.end(), typed.begin(), typed.end());
    BigEndian(file, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

/// An 8-bit RGB PNG file spelled out chunk by chunk, whose header may claim another size than its rows have.
Bytes HandMadePng(uint32_t width, uint32_t height, const std::vector<Bytes>& rows) {
    Bytes file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    BigEndian(header, width);
    BigEndian(header, height);
    // Bit depth 8 and colour type 2, which is RGB; the zeros are compression, filter method and no
    // interlacing.
    header.insert(header.end(), {8, 2, 0, 0, 0});
    Chunk(file, "IHDR", header);
    Bytes filtered;
    for (const Bytes& row : rows) {
        // Each PNG row starts with its filter type, and 0 leaves the row's bytes as they are.
        filtered.push_back(0);
        filtered.insert(filtered.end(), row.begin(), row.end());
    }
    // `size` goes into compress as the room available and comes back as the length used, so the
    // buffer is trimmed to it afterwards.
    uLongf size = compressBound(static_cast<uLong>(filtered.size()));
    Bytes compressed(size);
    compress(compressed.data(), &size, filtered.data(), static_cast<uLong>(filtered.size()));
    compressed.resize(size);
    Chunk(file, "IDAT", compressed);
    Chunk(file, "IEND", {});
    return file;
}

/// Red over blue, in a picture's top and bottom row.
const std::vector<Bytes> kRows = {{255, 0, 0, 250, 10, 0}, {0, 0, 255, 0, 20, 240}};

/// A JPEG file of 16 x 16 pixels, red above blue, and where its header gives the height and then the width.
Bytes RedOverBlueJpeg() {
    tessil::Pixels pixels{{16, 16}, Bytes(16 * 16 * 4)};
    for (size_t pixel = 0; pixel < 16 * 16; ++pixel) {
        // The first rows in memory are the bottom ones.
        const bool bottom = pixel < 16 * 8;
        pixels.bytes[pixel * 4] = bottom ? 0 : 255;
        pixels.bytes[pixel * 4 + 2] = bottom ? 255 : 0;
        pixels.bytes[pixel * 4 + 3] = 255;
    }
    return tessil::EncodeJpeg(pixels, 100).value();
}
size_t JpegSizeAt(const Bytes& jpeg) {
    for (size_t i = 0; i + 1 < jpeg.size(); ++i) {
        // Marker (2 bytes), segment length (2) and sample precision (1) come before the height,
        // hence the offset of 5.
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0)
            return i + 5;
    }
    throw std::logic_error("the JPEG file has no baseline frame header");
}

} // namespace

TEST(PhotoTest, ComeOutTopRowFirstAsTheCameraTookThem) {
    const auto png =
        tessil::DecodePhoto(HandMadePng(3, 2, {{255, 0, 0, 250, 10, 0, 1, 2, 3}, {0, 0, 255, 0, 20, 240, 4, 5, 6}}));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 3u);
    EXPECT_EQ(png->height, 2u);
    EXPECT_THAT(png->bytes, ElementsAreArray({255, 0, 0, 250, 10, 0, 1, 2, 3, 0, 0, 255, 0, 20, 240, 4, 5, 6}));

    const auto jpeg = tessil::DecodePhoto(RedOverBlueJpeg());
    ASSERT_TRUE(jpeg);
    ASSERT_EQ(jpeg->bytes.size(), 16u * 16 * 3);
    // JPEG is lossy even for flat colours, so a channel may be off by up to 8 levels.
    const auto near = [](int value, int expected) { return std::abs(value - expected) <= 8; };
    // Pixels 0 and 127 are the first and last of the upper eight rows; adding 128 gives 128 and
    // 255, the same corners of the lower half.
    for (size_t pixel : {size_t{0}, size_t{16 * 8 - 1}}) {
        EXPECT_TRUE(near(jpeg->bytes[pixel * 3], 255) && near(jpeg->bytes[pixel * 3 + 2], 0)) << pixel;
        EXPECT_TRUE(near(jpeg->bytes[(pixel + 16 * 8) * 3], 0) && near(jpeg->bytes[(pixel + 16 * 8) * 3 + 2], 255))
            << pixel;
    }
}

TEST(PhotoTest, ADamagedOrOversizedFileIsNoPhotoAndIsRefusedBeforeItsPixelsAreAllocated) {
    const Bytes png = HandMadePng(2, 2, kRows);
    const Bytes jpeg = RedOverBlueJpeg();
    Bytes wrongMagic = png;
    wrongMagic[1] = 'Q';
    // 4001 x 4000, just above 16 megapixels, with valid rows for a far smaller picture.
    Bytes tallJpeg = jpeg;
    const size_t sizeAt = JpegSizeAt(jpeg);
    // A JPEG header has the height first: 0x0FA1 is 4001, and the width after it, 0x0FA0, is 4000.
    tallJpeg[sizeAt] = 0x0f;
    tallJpeg[sizeAt + 1] = 0xa1;
    tallJpeg[sizeAt + 2] = 0x0f;
    tallJpeg[sizeAt + 3] = 0xa0;
    // CutPng loses the 12-byte IEND chunk, the CRC of IDAT and the last four compressed bytes.
    const struct {
        const char* name;
        Bytes file;
    } rows[] = {
        {"None", {}},
        {"CutPng", Bytes(png.begin(), png.end() - 20)},
        {"CutJpeg", Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2))},
        {"OversizedPngHeader", HandMadePng(4001, 4000, kRows)},
        {"OversizedJpegHeader", tallJpeg},
        {"WrongMagic", wrongMagic},
        {"ZeroWidth", HandMadePng(0, 2, kRows)},
        {"ZeroHeight", HandMadePng(2, 0, kRows)},
        {"Text", {'h', 'e', 'l', 'l', 'o'}},
    };
    for (const auto& row : rows) {
        // Reset for each row, after the files are built, so that neither they nor an earlier row
        // count towards this figure.
        test::Allocations::ResetLargest();
        EXPECT_FALSE(tessil::DecodePhoto(row.file)) << row.name;
        // The limit is 1 MiB, whereas 4001 x 4000 pixels of three bytes would take about 48 MB.
        EXPECT_LT(test::Allocations::Largest(), size_t{1} << 20) << row.name;
    }
}

TEST(PhotoTest, EachIsKeptUntilReplacedAndUntilTheLastShutdown) {
    const Bytes front = {1, 2, 3};
    const Bytes side = {4, 5};
    tessil::SetPhotos(front, side);
    const tessil::Photos held = tessil::CurrentPhotos();
    // An empty side photo replaces the earlier one too, rather than leaving it in place.
    tessil::SetPhotos(side, {});
    // `held` was taken before the replacement and must still show the first pair.
    EXPECT_EQ(*held.front, front);
    EXPECT_EQ(*held.side, side);
    EXPECT_EQ(*tessil::CurrentPhotos().front, side);
    EXPECT_THAT(*tessil::CurrentPhotos().side, testing::IsEmpty());

    TessilEnvironment_Shutdown(1);
    EXPECT_EQ(*tessil::CurrentPhotos().front, side);
    TessilEnvironment_PostShutdown();
    // After PostShutdown the pointers can still be dereferenced, but lead to empty bytes.
    EXPECT_THAT(*tessil::CurrentPhotos().front, testing::IsEmpty());
    EXPECT_EQ(*held.front, front);
}
