#pragma once

#include "tessil/texture/ImageFile.h"

#include <memory>

namespace tessil {

/// An encoded photograph, PNG or JPEG, as the host gave it; empty for none. It never changes, so an analysis that
/// holds one is unaffected by the host's next choice.
using PhotoFile = std::shared_ptr<const Bytes>;

/// The photographs that an avatar is made from.
struct Photos {
    PhotoFile front;
    PhotoFile side;
};

/// Replaces both. They are kept until the next call or the library's last shutdown, not by a shutdown that is
/// followed by a new start. Any thread.
void SetPhotos(ByteView front, ByteView side);
/// Never null. Any thread.
Photos CurrentPhotos();

/// 16 megapixels. A larger photograph is refused before anything is allocated for it.
inline constexpr uint64_t kMaxPhotoPixels = 16'000'000;

/// Nothing for no photograph, or one that does not decode or is too large.
std::optional<RgbImage> DecodePhoto(ByteView file);

/// Rows from top to bottom, a byte a pixel.
struct GreyImage {
    uint32_t width = 0;
    uint32_t height = 0;
    Bytes bytes;
};

/// Luma as television defines it (ITU-R BT.601).
GreyImage ToGrey(const RgbImage& image);

} // namespace tessil
