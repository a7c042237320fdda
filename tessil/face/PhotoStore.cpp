#include "tessil/core/Environment.h"
#include "tessil/face/Photos.h"

#include <mutex>

// Apart from the decoding, so that a program may link that without the library's environment.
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

} // namespace tessil
