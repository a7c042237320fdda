#pragma once

#include "core/Types.h"

namespace engine {
class RenderTexture;
class Texture;
} // namespace engine

namespace ZIZ {

namespace AGpuImageProcessors {
/// Clears the colour and leaves the depth.
void ClearRenderTexture(const Handle<engine::RenderTexture>& rt, const Color& color);
} // namespace AGpuImageProcessors

namespace GPUImageProcessor_SimpleBlur {
/// A cheap blur at a quarter of the size. `spreadForPass` is the distance between taps, in pixels of that size.
/// Throws when `tex` is missing.
void ProcessImage(const Handle<engine::RenderTexture>& outTex, const Handle<engine::Texture>& tex, float spreadForPass,
                  int bloomBlurIterations);
} // namespace GPUImageProcessor_SimpleBlur

} // namespace ZIZ
