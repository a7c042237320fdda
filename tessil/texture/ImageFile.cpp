#include "tessil/texture/ImageFile.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <array>

namespace tessil {
namespace {

constexpr std::array<uint8_t, 4> kPngMagic{0x89, 'P', 'N', 'G'};
constexpr std::array<uint8_t, 3> kJpegMagic{0xFF, 0xD8, 0xFF};

using JpegHandle = std::unique_ptr<void, int (*)(tjhandle)>;

bool StartsWith(ByteView bytes, ByteView prefix) {
    return bytes.size() >= prefix.size() && std::ranges::equal(bytes.first(prefix.size()), prefix);
}

std::optional<Pixels> Allocate(uint32_t width, uint32_t height) {
    const TextureShape shape{width, height};
    if (!shape.isValid())
        return std::nullopt;
    return Pixels{shape, Bytes(shape.byteSize())};
}

/// libpng takes a negative stride to mean that the bottom row comes first.
png_int_32 BottomUpStride(const Pixels& pixels) {
    return -4 * static_cast<png_int_32>(pixels.shape.width);
}

std::optional<Pixels> DecodePng(ByteView file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const std::unique_ptr<png_image, void (*)(png_imagep)> cleanUp(&image, png_image_free);
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return std::nullopt;
    image.format = PNG_FORMAT_RGBA;
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    auto pixels = Allocate(image.width, image.height);
    if (pixels && !png_image_finish_read(&image, nullptr, pixels->bytes.data(), BottomUpStride(*pixels), nullptr)) {
        pixels.reset();
    }
    return pixels;
}

std::optional<Pixels> DecodeJpeg(ByteView file) {
    const JpegHandle decoder(tjInitDecompress(), tjDestroy);
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourSpace = 0;
    if (!decoder || tjDecompressHeader3(decoder.get(), file.data(), file.size(), &width, &height, &subsampling,
                                        &colourSpace) != 0) {
        return std::nullopt;
    }
    auto pixels = Allocate(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    if (pixels && tjDecompress2(decoder.get(), file.data(), file.size(), pixels->bytes.data(), width, 0, height,
                                TJPF_RGBA, TJFLAG_BOTTOMUP | TJFLAG_LIMITSCANS) != 0) {
        pixels.reset();
    }
    return pixels;
}

} // namespace

bool LooksLikeImageFile(ByteView bytes) {
    return StartsWith(bytes, kPngMagic) || StartsWith(bytes, kJpegMagic);
}

std::optional<Pixels> DecodeImageFile(ByteView file) {
    if (StartsWith(file, kPngMagic))
        return DecodePng(file);
    if (StartsWith(file, kJpegMagic))
        return DecodeJpeg(file);
    return std::nullopt;
}

std::optional<Bytes> EncodePng(const Pixels& pixels, bool fast) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = pixels.shape.width;
    image.height = pixels.shape.height;
    image.format = PNG_FORMAT_RGBA;
    image.flags = fast ? PNG_IMAGE_FLAG_FAST : 0;
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    Bytes file(size);
    if (!png_image_write_to_memory(&image, file.data(), &size, 0, pixels.bytes.data(), BottomUpStride(pixels),
                                   nullptr)) {
        return std::nullopt;
    }
    file.resize(size);
    file.shrink_to_fit();
    return file;
}

std::optional<Bytes> EncodeJpeg(const Pixels& pixels, int quality) {
    const JpegHandle encoder(tjInitCompress(), tjDestroy);
    const auto width = static_cast<int>(pixels.shape.width);
    const auto height = static_cast<int>(pixels.shape.height);
    // Textures are magnified on screen, where subsampled colour would show at the lips and eyes.
    unsigned long size = tjBufSize(width, height, TJSAMP_444);
    Bytes file(size);
    uint8_t* target = file.data();
    if (!encoder || tjCompress2(encoder.get(), pixels.bytes.data(), width, 0, height, TJPF_RGBA, &target, &size,
                                TJSAMP_444, quality, TJFLAG_BOTTOMUP | TJFLAG_NOREALLOC) != 0) {
        return std::nullopt;
    }
    file.resize(size);
    file.shrink_to_fit();
    return file;
}

} // namespace tessil
