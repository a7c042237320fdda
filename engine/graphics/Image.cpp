/*
 * Converts between PNG bytes and bottom-up RGBA pixels through libpng's simplified API. Both
 * directions hold a Png, which frees libpng's state on every exit, and pass results through its
 * Check, which turns a failure into an exception. Successful decodes are tallied in two
 * process-wide atomic counters.
 */
#include "engine/graphics/Image.h"

#include "engine/base/Error.h"
#include "engine/base/ThreadPool.h"

#include <png.h>

#include <atomic>
#include <string>

namespace engine {
namespace {

constexpr std::uint32_t kLargestSide = 16384;

std::atomic<std::uint64_t> g_pngsDecoded = 0;
std::atomic<std::uint64_t> g_pngsDecodedOnMainThread = 0;

/// A negative stride makes libpng walk the rows from the bottom up.
int BottomUpStride(const Image& image) {
    // Four bytes a pixel: a width of 3 gives -12.
    return -4 * image.width;
}

// Copying is deleted because two copies would free the same libpng state.
struct Png : png_image {
    Png() : png_image{} { version = PNG_IMAGE_VERSION; }
    Png(const Png&) = delete;
    Png& operator=(const Png&) = delete;
    ~Png() { png_image_free(this); }

    void Check(int succeeded) const {
        if (!succeeded)
            throw InvalidDataError(std::string("PNG: ") + message);
    }
};

} // namespace

std::vector<std::uint8_t> EncodePng(const Image& image) {
    // libpng gets no buffer length for the pixels, so a short buffer would be read past its end.
    // Starting from std::size_t keeps the product from overflowing an int.
    if (image.rgba.size() != std::size_t{4} * image.width * image.height)
        throw ArgumentError("The pixels do not fill the image.");
    Png png;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    // This is an upper bound; the write then replaces size with the length used, to which the
    // vector is cut.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png);
    std::vector<std::uint8_t> bytes(size);
    png.Check(
        png_image_write_to_memory(&png, bytes.data(), &size, 0, image.rgba.data(), BottomUpStride(image), nullptr));
    bytes.resize(size);
    return bytes;
}

Image DecodePng(std::span<const std::uint8_t> bytes) {
    Png png;
    png.Check(png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()));
    // Checked before the pixels are allocated, which limits them to 16384 * 16384 * 4 bytes, or 1
    // GiB.
    if (png.width > kLargestSide || png.height > kLargestSide)
        throw InvalidDataError("PNG: the picture is too large");
    // Set after the header is read, since that step fills in the file's own format; this one
    // requests conversion.
    png.format = PNG_FORMAT_RGBA;
    Image image{static_cast<int>(png.width), static_cast<int>(png.height),
                std::vector<std::uint8_t>(PNG_IMAGE_SIZE(png))};
    png.Check(png_image_finish_read(&png, nullptr, image.rgba.data(), BottomUpStride(image), nullptr));
    g_pngsDecoded.fetch_add(1, std::memory_order_relaxed);
    if (IsMainThread())
        g_pngsDecodedOnMainThread.fetch_add(1, std::memory_order_relaxed);
    return image;
}

std::uint64_t PngsDecoded() {
    return g_pngsDecoded.load(std::memory_order_relaxed);
}

std::uint64_t PngsDecodedOnMainThread() {
    return g_pngsDecodedOnMainThread.load(std::memory_order_relaxed);
}

} // namespace engine
