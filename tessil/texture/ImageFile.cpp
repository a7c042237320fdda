/*
 * Recognises PNG and JPEG by their first bytes and converts between such files and raw pixels
 * through libpng and TurboJPEG. Both decoders read the header first, then ask the caller's
 * Allocate for a buffer, so each public function sets its own size limit there while sharing the
 * rest. Textures hold the bottom row first and photos the top row, which Layout carries down to
 * the libraries. The encoders expect the texture order.
 */
#include "tessil/texture/ImageFile.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>

namespace tessil {
namespace {

constexpr std::array<uint8_t, 4> kPngMagic{0x89, 'P', 'N', 'G'};
constexpr std::array<uint8_t, 3> kJpegMagic{0xFF, 0xD8, 0xFF};

using JpegHandle = std::unique_ptr<void, int (*)(tjhandle)>;

bool StartsWith(ByteView bytes, ByteView prefix) {
    // The size is compared first because taking more bytes than a span holds is undefined.
    return bytes.size() >= prefix.size() && std::ranges::equal(bytes.first(prefix.size()), prefix);
}

/// How decoded rows are laid out.
struct Layout {
    uint32_t channels; ///< 4 for red, green, blue and alpha; 3 without alpha.
    bool bottomUp;
};
constexpr Layout kTextureLayout{4, true};
constexpr Layout kPhotoLayout{3, false};

/// Given the size that the header declares, returns a buffer of `channels` bytes a pixel for it, or null to refuse
/// the file before anything is allocated.
using Allocate = std::function<uint8_t*(uint32_t width, uint32_t height)>;

/// libpng takes a negative stride to mean that the bottom row comes first.
png_int_32 Stride(uint32_t width, Layout layout) {
    // The cast comes before the sign, since an unsigned product would wrap. A texture 100 pixels
    // wide gives -400, a photo of that width 300. The buffer pointer still names the lowest
    // address in both cases.
    return static_cast<png_int_32>(layout.channels * width) * (layout.bottomUp ? -1 : 1);
}

bool DecodePng(ByteView file, Layout layout, const Allocate& allocate) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // Frees libpng's state on the paths that never reach the end of the read, such as a refusal by
    // `allocate`.
    const std::unique_ptr<png_image, void (*)(png_imagep)> cleanUp(&image, png_image_free);
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return false;
    image.format = layout.channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // Without this flag libpng takes 16-bit files that name no colour space for linear, and they
    // would come out too bright.
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    uint8_t* target = allocate(image.width, image.height);
    // With no background given and no alpha in the format, libpng blends transparent pixels onto
    // what the buffer already holds, so a photo's buffer has to arrive black.
    return target && png_image_finish_read(&image, nullptr, target, Stride(image.width, layout), nullptr);
}

bool DecodeJpeg(ByteView file, Layout layout, const Allocate& allocate) {
    const JpegHandle decoder(tjInitDecompress(), tjDestroy);
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourSpace = 0;
    if (!decoder || tjDecompressHeader3(decoder.get(), file.data(), file.size(), &width, &height, &subsampling,
                                        &colourSpace) != 0) {
        return false;
    }
    uint8_t* target = allocate(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    // The scan limit makes TurboJPEG give up on progressive files with an unreasonable number of
    // scans, which could keep it busy for very long at a small file size.
    const int flags = TJFLAG_LIMITSCANS | (layout.bottomUp ? TJFLAG_BOTTOMUP : 0);
    // TurboJPEG also reports mere warnings as failure, among them data that ends early, so a
    // half-decoded picture is refused. A pitch of 0 means rows without padding.
    return target && tjDecompress2(decoder.get(), file.data(), file.size(), target, width, 0, height,
                                   layout.channels == 4 ? TJPF_RGBA : TJPF_RGB, flags) == 0;
}

bool Decode(ByteView file, Layout layout, const Allocate& allocate) {
    if (StartsWith(file, kPngMagic))
        return DecodePng(file, layout, allocate);
    if (StartsWith(file, kJpegMagic))
        return DecodeJpeg(file, layout, allocate);
    return false;
}

std::atomic<uint64_t> g_imageFilesDecoded = 0;

} // namespace

bool LooksLikeImageFile(ByteView bytes) {
    return StartsWith(bytes, kPngMagic) || StartsWith(bytes, kJpegMagic);
}

std::optional<Pixels> DecodeImageFile(ByteView file) {
    Pixels pixels;
    const auto allocate = [&pixels](uint32_t width, uint32_t height) -> uint8_t* {
        pixels.shape = {width, height};
        // The shape comes from the file's header, so it is checked before its byte size is used
        // for the allocation.
        if (!pixels.shape.isValid())
            return nullptr;
        pixels.bytes.resize(pixels.shape.byteSize());
        return pixels.bytes.data();
    };
    if (!Decode(file, kTextureLayout, allocate))
        return std::nullopt;
    // Counts successes only. The order is relaxed because the number is a tally and guards no
    // other data.
    g_imageFilesDecoded.fetch_add(1, std::memory_order_relaxed);
    return pixels;
}

uint64_t ImageFilesDecoded() {
    return g_imageFilesDecoded.load(std::memory_order_relaxed);
}

std::optional<RgbImage> DecodeRgbImageFile(ByteView file, uint64_t maxPixels) {
    RgbImage image;
    const auto allocate = [&image, maxPixels](uint32_t width, uint32_t height) -> uint8_t* {
        // Widened before multiplying: 65536 by 65536 would wrap to 0 in 32 bits and pass the
        // limit.
        if (width == 0 || height == 0 || uint64_t{width} * height > maxPixels)
            return nullptr;
        image = {width, height, Bytes(size_t{width} * height * 3)};
        return image.bytes.data();
    };
    if (!Decode(file, kPhotoLayout, allocate))
        return std::nullopt;
    return image;
}

std::optional<Bytes> EncodePng(const Pixels& pixels, bool fast) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = pixels.shape.width;
    image.height = pixels.shape.height;
    image.format = PNG_FORMAT_RGBA;
    image.flags = fast ? PNG_IMAGE_FLAG_FAST : 0;
    // An upper bound for the finished file. The write takes `size` as the room available and
    // leaves the true length in it, to which the buffer is then cut.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    Bytes file(size);
    if (!png_image_write_to_memory(&image, file.data(), &size, 0, pixels.bytes.data(),
                                   Stride(pixels.shape.width, kTextureLayout), nullptr)) {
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
    // The vector owns this memory, so TurboJPEG must not reallocate it, hence TJFLAG_NOREALLOC
    // below. That flag requires a buffer of the tjBufSize for the same subsampling as the
    // compression; change both together.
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
