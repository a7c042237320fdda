// PNG and JPEG files, as a host's camera gives the photographs that an avatar is made from.
#include "tessil/face/Photos.h"
#include "tests/fuzz/Seal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Bytes file(data, data + size);
    fuzz::SealPng(file);
    if (const auto photo = tessil::DecodePhoto(file)) {
        // What a decoded photograph promises those who analyse it.
        const std::uint64_t pixels = std::uint64_t{photo->width} * photo->height;
        if (pixels == 0 || pixels > tessil::kMaxPhotoPixels || photo->bytes.size() != pixels * 3)
            __builtin_trap();
    }
    return 0;
}
