#pragma once

#include "tessil/texture/ImageFile.h"

#include <vector>

namespace tessil {

/// Which pixels of a picture are something in front of the backdrop, row by row from the top.
struct Mask {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> inside;

    bool operator()(uint32_t x, uint32_t y) const { return inside[size_t{y} * width + x] != 0; }
};

/// What differs from the backdrop, a smooth lit gradient that is estimated from the picture's border, where most of
/// what shows is backdrop. Of that, only the largest connected region.
Mask Subject(const RgbImage& image);

} // namespace tessil
