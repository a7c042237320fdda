/*
 * Passes the host's two encoded photographs on to be kept.
 */
#include "tessil/api/face.h"
#include "tessil/core/Object.h"
#include "tessil/face/Photos.h"

using namespace tessil;

namespace {

ByteView View(const uint8_t* bytes, int32_t size) {
    // A null pointer or a size of 0 or less becomes an empty view, meaning no photograph.
    return bytes && size > 0 ? ByteView(bytes, static_cast<size_t>(size)) : ByteView();
}

} // namespace

void AModules_FaceTexGenerator_SetStillImages(const uint8_t* front, int32_t frontSize, const uint8_t* side,
                                              int32_t sideSize) {
    Guard([&] { SetPhotos(View(front, frontSize), View(side, sideSize)); });
}
