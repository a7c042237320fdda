/*
 * Draws the view's shadow into a texture of the view's size or a fraction of it, and hands it to
 * the materials through global shader state. The lighting frame's shadow flag, kept by
 * updateGenerator, decides whether DRMultipleUpdate sizes that texture or drops it and publishes
 * black. DRMultipleRender then points the camera at the texture and draws the series into it, so
 * the update has to come first.
 */
#include "render/CustomLightScreenShadowGenerator.h"

#include "engine/graphics/Material.h"
#include "render/CustomLightDefaultTextureProvider.h"
#include "render/RenderSupport.h"

using CustomLightDefaultTextureProvider::takeARGB32Black;
using engine::Shader, engine::Texture;

namespace {

// The keyword follows the texture as passed, before black takes the place of a missing one, so
// jitter is off while the sampler still has something bound. A tile size of 0 or less becomes the
// width or height of whichever texture ends up bound.
void PublishJitter(Handle<Texture> texture, int tileWidth, int tileHeight) {
    engine::ShaderState& globals = Shader::globals();
    globals.SetKeyword("_KEYWORD_CUSTOM_SHADOW_JITTER", static_cast<bool>(texture));
    if (!texture)
        texture = takeARGB32Black();
    globals.SetTexture("_CustomScreenShadowJitterTex", texture);
    globals.SetFloat("_CustomScreenShadowJitterTileWidth",
                     static_cast<float>(tileWidth > 0 ? tileWidth : texture->width()));
    globals.SetFloat("_CustomScreenShadowJitterTileHeight",
                     static_cast<float>(tileHeight > 0 ? tileHeight : texture->height()));
}

} // namespace

void CustomLightScreenShadowGenerator::CreateMaterials() {
    // Testing the first material is enough, since all four are made in one assignment.
    if (m_materials.front())
        return;
    using RenderSupport::MaterialOf;
    m_materials = {
        MaterialOf(m_shader_screen_shadow_generator, "vaneth/Global/ScreenShadowGenerator"),
        MaterialOf(m_shader_screen_shadow_generator_twice, "vaneth/Global/ScreenShadowGeneratorTwice"),
        MaterialOf(m_shader_screen_shadow_generator_transparent, "vaneth/Global/ScreenShadowGeneratorTransparent"),
        MaterialOf(m_shader_screen_shadow_generator_distance, "vaneth/Global/ScreenShadowGeneratorDistance"),
    };
}

void CustomLightScreenShadowGenerator::OnDisable() {
    CustomLightPass::OnDisable();
    // The last frame's shadow must not stay stuck to the screen.
    setScreenShadowValid(false);
}

void CustomLightScreenShadowGenerator::OnDestroy() {
    m_shadow_texture.Reset();
}

void CustomLightScreenShadowGenerator::setScreenShadowValid(bool valid) const {
    // A request for true still publishes black when there is no texture or the component is
    // inactive. At most one of the two keywords is on afterwards.
    valid = valid && m_shadow_texture && isActiveAndEnabled();
    // A texture of the view's own size is read without filtering, which is cheaper.
    Shader::globals().SetKeyword("_KEYWORD_CUSTOM_SCREEN_SHADOW", valid && m_resolution == ESSR_Full);
    Shader::globals().SetKeyword("_KEYWORD_CUSTOM_SCREEN_SHADOW_SCALED", valid && m_resolution != ESSR_Full);
    Shader::globals().SetTexture("_CustomScreenShadow", valid ? Handle<Texture>(m_shadow_texture) : takeARGB32Black());
}

void CustomLightScreenShadowGenerator::updateGenerator(const LightingFrame& frame) {
    CustomLightPass::updateGenerator(frame);
    m_shadow_open = frame.shadow;
}

void CustomLightScreenShadowGenerator::DRMultipleUpdate(const DRRenderParams& params) {
    if (!m_shadow_open) {
        m_shadow_texture.Reset();
        setScreenShadowValid(false);
        PublishJitter({}, 0, 0);
        return;
    }
    const int divisor =
        RatioDivisor(m_resolution, "CustomLight's screen shadow is opened, but resolution is bad, use Full RT instead");
    // Integer division rounds down: a divisor of 2 makes 960 by 540 from a view of 1921 by 1081.
    // The lower limit of 1 keeps a tiny view from asking for a size of 0.
    RenderSupport::EnsureTexture(m_shadow_texture, {.width = std::max(params.getViewWidth() / divisor, 1),
                                                    .height = std::max(params.getViewHeight() / divisor, 1),
                                                    .depthBits = 24});
}

void CustomLightScreenShadowGenerator::DRMultipleRender(const DRRenderParams& params) {
    if (!peekCamera())
        return;
    ViewCamera(params, {0, 0, 0, 1}).setTargetTexture(m_shadow_texture);
    setScreenShadowValid(true);
    PublishJitter(m_jitter_texture, m_jitter_tile_width, m_jitter_tile_height);
    RenderSeries({ECRNTBeforeRenderScreenShadow, ECRNTAfterRenderScreenShadow, "CustomRelpacementTagReceiveShadow"},
                 m_materials);
}
