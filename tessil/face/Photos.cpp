/*
 * Decodes photographs within the size limit and reduces their colours to luma.
 */
#include "tessil/face/Photos.h"

namespace tessil {

std::optional<RgbImage> DecodePhoto(ByteView file) {
    return DecodeRgbImageFile(file, kMaxPhotoPixels);
}

GreyImage ToGrey(const RgbImage& image) {
    GreyImage grey{image.width, image.height, Bytes(size_t{image.width} * image.height)};
    for (size_t pixel = 0; pixel < grey.bytes.size(); ++pixel) {
        const uint8_t* rgb = &image.bytes[pixel * 3];
        // The weights add up to 1000 and the 500 rounds to nearest: white gives 255500 / 1000 =
        // 255.
        grey.bytes[pixel] = static_cast<uint8_t>((299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2] + 500) / 1000);
    }
    return grey;
}

} // namespace tessil
