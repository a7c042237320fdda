#pragma once

#include "tessil/face/FaceFit.h"
#include "tessil/gl/Pixels.h"

namespace tessil {

/// The created avatar's face colour in the head's texture layout, kFaceTextureSize square: the front photograph
/// with its light evened out, the side one for the cheeks and ears, and the model's standard face where neither shows
/// the skin, blended so that no edge shows. The same photographs and fit
/// give the same bytes. Any thread.
inline constexpr uint32_t kFaceTextureSize = 1024;
Pixels MakeFaceTexture(const RgbImage& front, const RgbImage& side, const FaceModel& model, const FittedHead& fit);

} // namespace tessil
