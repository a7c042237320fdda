#pragma once

#include "core/SettingFields.h"
#include "render/CustomLightPass.h"

/// Works out the bounced light of every visible pixel once, before the main scene: it draws the view with the
/// objects' own materials into two targets, the bounced light that reaches a matte surface and the one that it
/// reflects. The main scene's lit materials then read those instead of computing them again.
class CustomLightGIRuntimeOptimizationalProcessor : public CustomLightPass {
public:
    CustomLightGIRuntimeOptimizationalProcessor()
        : CustomLightPass(GeneratorKind::GIRuntimeOptimizational, Registration::FromStart,
                          "OnStartGIRuntimeOptimizationalProcessor") {}

    static const SettingFields<CustomLightGIRuntimeOptimizationalProcessor>& settingFields();

    Handle<engine::RenderTexture> peekDiffusionTexture() const { return m_diffusion_texture; }

    /// Once a frame from the light manager, whose per-frame call reaches it as every pass's: keeps the pass camera from
    /// rendering on its own.
    void updateProcessor();
    void updateGenerator(const LightingFrame& /*frame*/) override { updateProcessor(); }

    void setScreenImagesValid(bool valid) override;
    bool DRRenderEnabled() const override { return m_optimizational_do; }
    void DRMultipleUpdate(const DRRenderParams& params) override;
    void DRMultipleRender(const DRRenderParams& params) override;

    bool m_optimizational_do = true;

private:
    int renderPriority() const override { return -9550; }
    void OnDisable() override;
    void OnDestroy() override;

    Owned<engine::RenderTexture> m_diffusion_texture;
    Owned<engine::RenderTexture> m_reflection_texture;
};
