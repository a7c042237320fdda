#pragma once

#include "core/Types.h"

#include <array>

namespace engine {
class Texture2D;
}

/// The GGX fit of linearly transformed cosines, which tools/ltc computes. Each call makes a new 64 x 64 float texture
/// with the perceptual roughness along u and sqrt(1 - n.v) along v.
namespace CustomLightRectLTCData {

/// 64 x 64 entries of four values, row by row: the four free elements of the inverse transform.
extern const std::array<double, 16384> LTC_Mat;
/// The same entries of (magnitude, Fresnel term, 0, 0).
extern const std::array<double, 16384> LTC_Amp;

/// The four free elements of the inverse transform.
Handle<engine::Texture2D> createLTCMapTexture();
/// (magnitude, Fresnel term, 0, 1)
Handle<engine::Texture2D> createLTCAmpTexture();

} // namespace CustomLightRectLTCData
