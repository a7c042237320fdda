#pragma once

#include "core/SettingFields.h"
#include "render/CustomLightPass.h"

/// The size of a screen-pass image as a share of the view's, by integer division.
enum EScreenPassRatio : int { ESPR_Full, ESPR_Half, ESPR_Quarter, ESPR_Eighth, ESPR_OneSixteenth };

/// Makes the view's ambient occlusion, "_CustomScreenAO" (occlusion in red), from the G pass's depth and normals: three
/// sets of radius, normal bias, intensity and power, then a depth-aware separable blur at the view's size. It needs the
/// G pass in the scene.
class CustomLightScreenPassGenerator : public CustomLightPass {
public:
    CustomLightScreenPassGenerator()
        : CustomLightPass(GeneratorKind::ScreenPass, Registration::FromStart, "OnStartScreenPassGenerator") {}

    static const SettingFields<CustomLightScreenPassGenerator>& settingFields();
    /// The view's size divided by the ratio; the full size, with an error in the log, for a ratio outside the
    /// enumeration.
    static glm::ivec2 RatioSize(EScreenPassRatio ratio, int width, int height, const char* what);
    /// What the occlusion shader needs to rebuild view-space positions from depth.
    static Vec4 ProjectionInfo(const Mat4& projection);

    Handle<engine::RenderTexture> peekAOTexture() const { return m_AO_texture; }
    Handle<engine::RenderTexture> peekAOFinalTexture() const { return m_AO_final_texture; }

    void setScreenImagesValid(bool valid) override;
    bool DRRenderEnabled() const override { return true; }
    void DRMultipleUpdate(const DRRenderParams& params) override;
    void DRMultipleRender(const DRRenderParams& params) override;

    bool m_make_AO = true;
    EScreenPassRatio m_select_AO_resolution = ESPR_Full;
    /// In metres.
    float m_AO_radius_shadow = 0.1f;
    float m_AO_normal_bias_shadow = 0.01f;
    float m_AO_intensity_shadow = 1;
    float m_AO_power_shadow = 1;
    float m_AO_radius1 = 0.1f;
    float m_AO_normal_bias1 = 0.01f;
    float m_AO_intensity1 = 1;
    float m_AO_power1 = 1;
    float m_AO_radius2 = 0.1f;
    float m_AO_normal_bias2 = 0.01f;
    float m_AO_intensity2 = 1;
    float m_AO_power2 = 1;
    int m_AO_blur_iterations = 1;
    /// In texels of the final image.
    float m_AO_blur_filter_distance = 1;

private:
    int renderPriority() const override { return -9800; }
    void CreateMaterials() override;
    void OnDisable() override;
    void OnDestroy() override;

    void ReleaseAO();
    void MakeAO(const engine::Camera& camera);

    Owned<engine::RenderTexture> m_AO_texture;
    Owned<engine::RenderTexture> m_AO_final_texture;
    Owned<engine::Material> m_AO_material;
    Owned<engine::Texture2D> m_AO_noise;
};
