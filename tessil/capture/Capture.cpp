/*
 * Turns a captured texture into picture files: a portrait cut out around the face, the whole
 * photo, or both, depending on which paths are given. The pixels are read back once and made
 * opaque, then cropped, encoded and written, and the completion is told the result at the end.
 */
#include "tessil/api/capture.h"

#include "tessil/core/Object.h"
#include "tessil/gl/Texture.h"
#include "tessil/texture/ImageFile.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace tessil {
namespace {

constexpr size_t kBytesPerPixel = 4;
constexpr int kJpegQuality = 92;
/// Head and shoulders: the width in distances between the eyes, and the height of the nasion in the picture.
constexpr float kPortraitWidth = 6;
// Measured as a share of the portrait's height, counted from its first row.
constexpr float kNasionHeight = 0.6f;
// Width divided by height.
constexpr float kPortraitAspect = 0.75f;

struct Area {
    glm::uvec2 origin;
    glm::uvec2 size;
};

/// The points are in pixels. The area shrinks and moves as far as it must to stay in the photo.
Area FramePortrait(glm::vec2 photoSize, glm::vec2 nasion, glm::vec2 leftEye, glm::vec2 rightEye) {
    const float eyeDistance = glm::distance(leftEye, rightEye);
    // The last limit keeps the height, width / 0.75, within the photo. With a 1000 by 800 photo
    // and eyes 50 pixels apart, the width is min(300, 1000, 600) = 300 and the height 400.
    const float width = std::min({kPortraitWidth * eyeDistance, photoSize.x, photoSize.y * kPortraitAspect});
    // Written so that a point that is not a number fails.
    const bool showsFace = eyeDistance >= 1 && width >= 1 && glm::all(glm::greaterThanEqual(nasion, glm::vec2(0))) &&
                           glm::all(glm::lessThanEqual(nasion, photoSize));
    // Without a usable face the whole photo becomes the portrait.
    if (!showsFace)
        return {glm::uvec2(0), photoSize};
    const glm::vec2 size = glm::round(glm::vec2(width, width / kPortraitAspect));
    const glm::vec2 origin = glm::round(nasion - size * glm::vec2(0.5f, kNasionHeight));
    // With the nasion at (500, 400) and a size of 300 by 400, the origin is (350, 160). The upper
    // bound is not negative because the size fits the photo, as `clamp` requires.
    return {glm::clamp(origin, glm::vec2(0), photoSize - size), size};
}

// The area must lie within the photo, since the rows are copied without a bounds check.
Pixels Crop(const Pixels& photo, const Area& area) {
    Pixels cropped{{.width = area.size.x, .height = area.size.y}, {}};
    cropped.bytes.reserve(cropped.shape.byteSize());
    for (size_t y = area.origin.y; y < area.origin.y + area.size.y; ++y) {
        const uint8_t* row = photo.bytes.data() + (y * photo.shape.width + area.origin.x) * kBytesPerPixel;
        cropped.bytes.insert(cropped.bytes.end(), row, row + area.size.x * kBytesPerPixel);
    }
    return cropped;
}

void WritePicture(const std::string& path, const Pixels& pixels) {
    std::string extension = std::filesystem::path(path).extension();
    // "A.JPG" thus counts as JPEG; any other extension, or none, gives a PNG. The unsigned
    // parameter matters because `tolower` is undefined for negative values.
    std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return std::tolower(c); });
    std::optional<Bytes> file =
        extension == ".jpg" || extension == ".jpeg" ? EncodeJpeg(pixels, kJpegQuality) : EncodePng(pixels, true);
    if (!file || !WriteFile(path, *Storage::FromBytes(std::move(*file))))
        throw std::runtime_error("The captured picture cannot be written to " + path);
}

bool IsGiven(const char* path) {
    return path && *path;
}

} // namespace
} // namespace tessil

bool System_CaptureScreen_onNativeCaptureScreeenFinished(uint32_t photo, void (*completion)(bool succeeded),
                                                         float nasionX, float nasionY, float leftEyeX, float leftEyeY,
                                                         float rightEyeX, float rightEyeY, bool needSourcePhoto,
                                                         const char* capturedImagePath, const char* srcPhotoImagePath) {
    using namespace tessil;
    const bool succeeded = Guard([&] {
        Pixels pixels = gl::ReadBack(photo);
        // What blending left in the alpha channel is no transparency.
        for (size_t alpha = kBytesPerPixel - 1; alpha < pixels.bytes.size(); alpha += kBytesPerPixel)
            pixels.bytes[alpha] = UINT8_MAX;

        if (IsGiven(capturedImagePath)) {
            // The points arrive as fractions of the photo: 0.5 across a width of 1000 is pixel
            // 500.
            const glm::vec2 size(pixels.shape.width, pixels.shape.height);
            const Area portrait =
                FramePortrait(size, size * glm::vec2(nasionX, nasionY), size * glm::vec2(leftEyeX, leftEyeY),
                              size * glm::vec2(rightEyeX, rightEyeY));
            WritePicture(capturedImagePath, Crop(pixels, portrait));
        }
        if (IsGiven(srcPhotoImagePath))
            WritePicture(srcPhotoImagePath, pixels);
        // A source photo that is needed but has no path makes the result false, even if the
        // portrait was written.
        return IsGiven(srcPhotoImagePath) || !needSourcePhoto;
    });
    // Runs after the files are written, and in a Guard of its own so that an exception from it
    // does not replace the result.
    if (completion)
        Guard([&] { completion(succeeded); });
    return succeeded;
}
