#pragma once

#include "render/CustomLightPass.h"

enum EScreenShadowRatio : int { ESSR_Full, ESSR_Half, ESSR_Quarter };

/// Resolves the shadow maps into "_CustomScreenShadow", the texture from which the materials read their shadow.
class CustomLightScreenShadowGenerator : public CustomLightPass {
public:
    CustomLightScreenShadowGenerator() : CustomLightPass(GeneratorKind::ScreenShadow, Registration::WhileEnabled) {}

    /// Publishes the texture, or black in its place.
    void setScreenShadowValid(bool valid) const;
    void setScreenImagesValid(bool valid) override { setScreenShadowValid(valid); }

    void updateGenerator(const LightingFrame& frame) override;
    bool DRRenderEnabled() const override { return m_shadow_open; }
    void DRMultipleUpdate(const DRRenderParams& params) override;
    void DRMultipleRender(const DRRenderParams& params) override;

    /// Anything below the full size blurs the shadow across silhouettes.
    EScreenShadowRatio m_resolution = ESSR_Full;
    /// Spreads a penumbra that is wider than the filter. A tile size of 0 is the texture's own.
    Handle<engine::Texture2D> m_jitter_texture;
    int m_jitter_tile_width = 0;
    int m_jitter_tile_height = 0;
    Handle<engine::Shader> m_shader_screen_shadow_generator;
    Handle<engine::Shader> m_shader_screen_shadow_generator_twice;
    Handle<engine::Shader> m_shader_screen_shadow_generator_transparent;
    Handle<engine::Shader> m_shader_screen_shadow_generator_distance;

private:
    int renderPriority() const override { return -9600; }
    void CreateMaterials() override;
    void OnDisable() override;
    void OnDestroy() override;

    Owned<engine::RenderTexture> m_shadow_texture;
    bool m_shadow_open = false;
    /// In the order of the shaders above.
    std::array<Owned<engine::Material>, 4> m_materials;
};
