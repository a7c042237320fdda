#pragma once

#include "core/SettingFields.h"
#include "render/CustomLightPass.h"

/// Ambient occlusion of the view from a fixed hemisphere of samples around each pixel's normal, published as
/// "_CustomScreenAO" like the screen pass's, which it replaces when both are in the scene. It needs the G pass.
class CustomLightScreenAOGenerator : public CustomLightPass {
public:
    CustomLightScreenAOGenerator()
        : CustomLightPass(GeneratorKind::ScreenAO, Registration::FromStart, "OnStartScreenAOGenerator") {}

    static const SettingFields<CustomLightScreenAOGenerator>& settingFields();
    /// x, y, z of each sample, unit length with z >= 0; the same values in every run, and a shorter kernel is the
    /// start of a longer one.
    static std::vector<float> SampleKernel(int sampleCount);

    const std::vector<float>& peekSamples() const { return m_AO_samples; }
    Handle<engine::RenderTexture> peekAOFinalTexture() const { return m_AO_final_texture; }

    void setScreenImagesValid(bool valid) override;
    bool DRRenderEnabled() const override { return true; }
    void DRMultipleUpdate(const DRRenderParams& params) override;
    void DRMultipleRender(const DRRenderParams& params) override;

    bool m_SSAO_do = false;
    /// In metres.
    float m_SSAO_radius = 0.1f;
    /// At most 64 are used.
    int m_SSAO_sample_number = 64;

private:
    int renderPriority() const override { return -9700; }
    void CreateMaterials() override;
    void OnDisable() override;
    void OnDestroy() override;
    /// Keeps `RT` when it has that size, else makes it again. The flag names the image; nothing reads it.
    static void checkRT(Owned<engine::RenderTexture>& RT, int fullWidth, int fullHeight, const char* logFlag);
    static void releaseRT(Owned<engine::RenderTexture>& RT);
    /// `shown` is the view's culling mask: only the surfaces on it that read the occlusion need it.
    void makeSSAO(const engine::Camera& camera, unsigned shown);

    Owned<engine::RenderTexture> m_AO_texture;
    Owned<engine::RenderTexture> m_AO_final_texture;
    Owned<engine::Material> m_AO_material;
    Owned<engine::Texture2D> m_AO_noise;
    std::vector<float> m_AO_samples;
};
