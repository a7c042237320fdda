#pragma once

#include "tessil/face/FaceFit.h"
#include "tessil/gl/Pixels.h"
#include "tessil/skin/Document.h"

namespace tessil {

/// The created avatar's face colour in the head's texture layout, kFaceTextureSize square: the front photograph
/// with its light evened out, the side one for the cheeks and ears, and the model's standard face where neither shows
/// the skin, blended so that no edge shows. The same photographs and fit
/// give the same bytes. Any thread.
inline constexpr uint32_t kFaceTextureSize = 1024;
Pixels MakeFaceTexture(const RgbImage& front, const RgbImage& side, const FaceModel& model, const FittedHead& fit);

/// Fills the document's head original texture, a kFaceTextureSize square of Rgba32 that its owner made, with a made
/// face, and draws again whatever of the document's textures was drawn from the one before: the rest take the face's
/// tone when they are first asked for. False, and nothing changed, when the document has no such texture. Main thread.
bool PutFaceTexture(Document& document, const Pixels& face);

} // namespace tessil
