#include "tessil/face/Photos.h"

#include "tessil/core/Environment.h"

#include <mutex>

namespace tessil {

namespace {

PhotoFile Keep(ByteView file) {
    return std::make_shared<const Bytes>(file.begin(), file.end());
}

class PhotoStore final : public Service {
public:
    void Set(Photos photos) {
        const std::scoped_lock lock(m_mutex);
        std::swap(m_photos, photos);
    }
    Photos Get() const {
        const std::scoped_lock lock(m_mutex);
        return m_photos;
    }

    void PostShutdown() override { Set({Keep({}), Keep({})}); }

private:
    mutable std::mutex m_mutex;
    Photos m_photos{Keep({}), Keep({})};
};

PhotoStore g_photos;

} // namespace

void SetPhotos(ByteView front, ByteView side) {
    g_photos.Set({Keep(front), Keep(side)});
}

Photos CurrentPhotos() {
    return g_photos.Get();
}

std::optional<RgbImage> DecodePhoto(ByteView file) {
    return DecodeRgbImageFile(file, kMaxPhotoPixels);
}

GreyImage ToGrey(const RgbImage& image) {
    GreyImage grey{image.width, image.height, Bytes(size_t{image.width} * image.height)};
    for (size_t pixel = 0; pixel < grey.bytes.size(); ++pixel) {
        const uint8_t* rgb = &image.bytes[pixel * 3];
        grey.bytes[pixel] = static_cast<uint8_t>((299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2] + 500) / 1000);
    }
    return grey;
}

} // namespace tessil
