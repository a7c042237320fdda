// PNG and JPEG files, as textures and thumbnails arrive in them.
#include "tessil/texture/ImageFile.h"
#include "tests/fuzz/Seal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Bytes file(data, data + size);
    fuzz::SealPng(file);
    if (const auto pixels = tessil::DecodeImageFile(file)) {
        // What a decoded picture promises those who draw it.
        const tessil::TextureShape& shape = pixels->shape;
        if (!shape.isValid() || shape.format != tessil::PixelFormat::Rgba32 || shape.mipCount != 1 ||
            pixels->bytes.size() != shape.byteSize())
            __builtin_trap();
    }
    return 0;
}
