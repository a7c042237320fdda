#pragma once

#include "core/Types.h"

namespace engine {
class Texture2D;
class Texture3D;
} // namespace engine

/// The neutral textures that stand in while a pass is off, and the rect-light tables. Each is made on first request,
/// and again should it be destroyed. They are shared: change none of them.
///
/// The small ones are 4 x 4 texels of 8-bit RGBA, whatever their names say.
namespace CustomLightDefaultTextureProvider {

/// (0, 0, 0, 0)
Handle<engine::Texture2D> takeARGB32Black();
Handle<engine::Texture2D> takeRGBAFloatZero();
Handle<engine::Texture2D> takeRFloatZero();
Handle<engine::Texture2D> takeRIntBlack();
Handle<engine::Texture3D> take3DRGBAFloatZero();
/// (1, 1, 1, 1)
Handle<engine::Texture2D> takeARGB32White();
/// (1, 0, 0, 1)
Handle<engine::Texture2D> takeARGB32Red();
/// (1, 0, 0, 0)
Handle<engine::Texture2D> takeRFloatOne();

Handle<engine::Texture2D> takeRGBAFloatLTCMat();
Handle<engine::Texture2D> takeRGBAFloatLTCAmp();

/// Fills the whole texture.
void setColor(engine::Texture2D& texture, const Color& color);
void setColor(engine::Texture3D& texture, const Color& color);

} // namespace CustomLightDefaultTextureProvider
