#pragma once

#include "core/Types.h"

namespace engine {
class Texture2D;
}

/// The GGX fit of linearly transformed cosines, which tools/ltc computes. Each call makes a new 64 x 64 float texture
/// with the perceptual roughness along u and sqrt(1 - n.v) along v.
namespace CustomLightRectLTCData {

/// The four free elements of the inverse transform.
Handle<engine::Texture2D> createLTCMapTexture();
/// (magnitude, Fresnel term, 0, 1)
Handle<engine::Texture2D> createLTCAmpTexture();

} // namespace CustomLightRectLTCData
