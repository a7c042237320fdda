/*
 * Shrinks a picture to a quarter of its size, blurs it there with separate vertical and horizontal
 * passes, and stretches the result into the output.
 */
#include "render/GpuImageProcessors.h"

#include "core/EngineHelper.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Material.h"

namespace ZIZ {

namespace Graphics = engine::Graphics;

namespace {

// The values go to Blit as pass numbers, so their order must match the passes of the shader.
enum BlurPass { kDownSample, kOffsetBlur, kUpSample };

// The division rounds down and the clamp keeps at least one pixel: 3 by 100 at divisor 4 gives 1
// by 25.
engine::RenderTextureDesc Reduced(const engine::Texture& texture, int divisor) {
    return {.width = std::max(1, texture.width() / divisor), .height = std::max(1, texture.height() / divisor)};
}

} // namespace

void AGpuImageProcessors::ClearRenderTexture(const Handle<engine::RenderTexture>& rt, const Color& color) {
    EngineHelper::ClearRenderTexture(rt, color);
}

void GPUImageProcessor_SimpleBlur::ProcessImage(const Handle<engine::RenderTexture>& outTex,
                                                const Handle<engine::Texture>& tex, float spreadForPass,
                                                int bloomBlurIterations) {
    const Vec2 inputSize(Require(tex, "The image to blur").width(), tex->height());
    const Owned<engine::Material> material =
        engine::Create<engine::Material>(engine::Shader::Find("ImageProcessor/SimpleBlur"));
    material->SetVector("_MainTex_TexelSize", {1.0f / inputSize, 0, 0});

    const engine::TemporaryTexture scratch(Reduced(*tex, 4));
    const engine::TemporaryTexture quarter(Reduced(*tex, 4));
    {
        // Given back as soon as the picture is down to a quarter.
        const engine::TemporaryTexture half(Reduced(*tex, 2));
        Graphics::Blit(tex, half.get(), material, kDownSample);
        Graphics::Blit(half.get(), scratch.get(), material, kDownSample);
        Graphics::Blit(scratch.get(), quarter.get(), material, kDownSample);
    }

    // A step in texture coordinates: a spread of 2 on a 480 by 270 quarter gives 2/480 and 2/270.
    const Vec2 step = spreadForPass / Vec2(quarter.get()->width(), quarter.get()->height());
    // Each turn ends in `quarter`, which the last pass reads; with no iterations the picture is
    // only shrunk and stretched.
    for (int i = 0; i < bloomBlurIterations; ++i) {
        material->SetVector("_Offsets", {0, step.y, 0, 0});
        Graphics::Blit(quarter.get(), scratch.get(), material, kOffsetBlur);
        material->SetVector("_Offsets", {step.x, 0, 0, 0});
        Graphics::Blit(scratch.get(), quarter.get(), material, kOffsetBlur);
    }
    Graphics::Blit(quarter.get(), outTex, material, kUpSample);
}

} // namespace ZIZ
