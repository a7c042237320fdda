#pragma once

#include "core/SettingFields.h"
#include "render/CustomLightPass.h"

/// Draws the view's depth and normals, and on request its positions and occlusion layer, for the passes that work in
/// screen space. It draws the whole scene once more, so leave it out of a scene that has none of those.
class CustomLightGPassGenerator : public CustomLightPass {
public:
    CustomLightGPassGenerator()
        : CustomLightPass(GeneratorKind::GPass, Registration::FromStart, "OnStartGPassGenerator") {}

    /// The public fields that the scene's settings may override.
    static const SettingFields<CustomLightGPassGenerator>& settingFields();

    Handle<engine::RenderTexture> takeScreenDepthTexture() const { return m_depth_texture; }

    bool DRRenderEnabled() const override { return true; }
    void DRMultipleUpdate(const DRRenderParams& params) override;
    void DRMultipleRender(const DRRenderParams& params) override;

    bool m_make_position = false;
    bool m_make_AO_layer = false;

private:
    int renderPriority() const override { return -10000; }
    void Publish(const engine::Camera& camera) const;

    Owned<engine::RenderTexture> m_depth_texture;
    Owned<engine::RenderTexture> m_normal_texture;
    Owned<engine::RenderTexture> m_position_texture;
    Owned<engine::RenderTexture> m_AO_layer_texture;
};
