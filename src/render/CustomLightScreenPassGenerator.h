#pragma once

#include "core/SettingFields.h"
#include "render/CustomLightPass.h"

#include <optional>

/// The size of a screen-pass image as a share of the view's, by integer division.
enum EScreenPassRatio : int { ESPR_Full, ESPR_Half, ESPR_Quarter, ESPR_Eighth, ESPR_OneSixteenth };

/// Makes two images of the view from the G pass, which it needs in the scene. "_CustomScreenAO" is the ambient
/// occlusion in red: three sets of radius, normal bias, intensity and power, then a depth-aware separable blur at the
/// view's size. "_CustomScreenVL" is the haze lit by the shadow light, marched through shadow map 0, as premultiplied
/// colour for `CustomLightPostProcessVL` to lay over the scene; "_CustomScreenVLUsed" says whether it is valid.
class CustomLightScreenPassGenerator : public CustomLightPass {
public:
    CustomLightScreenPassGenerator()
        : CustomLightPass(GeneratorKind::ScreenPass, Registration::FromStart, "OnStartScreenPassGenerator") {}

    static const SettingFields<CustomLightScreenPassGenerator>& settingFields();
    /// Keeps `RT` when it was made at the selected ratio of the full size, else makes it again at that size and
    /// records the ratio as current. A ratio outside the enumeration logs an error naming `logFlag` and gives the full
    /// size.
    static void checkRT(Owned<engine::RenderTexture>& RT, EScreenPassRatio& currentRatio,
                        EScreenPassRatio selectedRatio, int fullWidth, int fullHeight, const char* logFlag);
    static void releaseRT(Owned<engine::RenderTexture>& RT, EScreenPassRatio& currentRatio);
    /// "_CustomScreenAO" and its keyword for the materials, or black with the keyword off.
    static void PublishAO(Handle<engine::Texture> occlusion);
    /// What the occlusion shader needs to rebuild view-space positions from depth.
    static Vec4 ProjectionInfo(const Mat4& projection);

    Handle<engine::RenderTexture> peekAOTexture() const { return m_AO_texture; }
    Handle<engine::RenderTexture> peekAOFinalTexture() const { return m_AO_final_texture; }
    Handle<engine::RenderTexture> peekVLTexture() const { return m_VL_texture; }
    Handle<engine::RenderTexture> peekVLShadowTexture() const { return m_VL_shadow_texture; }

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
    bool m_make_VL = true;
    /// How far the haze reaches from the eye, in metres.
    float m_VLDistance = 10;
    EScreenPassRatio m_select_VL_shadow_resolution = ESPR_Full;
    /// How much the shadow darkens the haze, from 0 to 1.
    float m_VLShadowIntensity = 1;
    int m_VLShadowBlurIterations = 1;
    float m_VLShadowBlurFilterDistance = 1;
    EScreenPassRatio m_select_VL_resolution = ESPR_Full;
    float m_VLIntensity = 1;
    /// Per metre.
    float m_VLDensity = 0.5f;
    /// Above 0 the haze is brightest looking towards the light.
    float m_VLScatterG = 0.3f;

private:
    int renderPriority() const override { return -9800; }
    void CreateMaterials() override;
    void OnDisable() override;
    void OnDestroy() override;

    /// The rectangle of the view, in pixels of the full-size image, over which the occlusion is made; none for all.
    std::optional<engine::Rect> OcclusionRegion(const engine::Camera& camera, unsigned shown) const;
    /// `shown` is the view's culling mask: only the surfaces on it that read the occlusion need it.
    void makeAO(const engine::Camera& camera, unsigned shown);
    void makeVL(const engine::Camera& camera);

    EScreenPassRatio m_AO_resolution = ESPR_Full;
    Owned<engine::RenderTexture> m_AO_texture;
    EScreenPassRatio m_AO_final_resolution = ESPR_Full;
    Owned<engine::RenderTexture> m_AO_final_texture;
    Owned<engine::Material> m_AO_material;
    Owned<engine::Texture2D> m_AO_noise;
    EScreenPassRatio m_VL_resolution = ESPR_Full;
    Owned<engine::RenderTexture> m_VL_texture;
    EScreenPassRatio m_VL_shadow_resolution = ESPR_Full;
    Owned<engine::RenderTexture> m_VL_shadow_texture;
    Owned<engine::Material> m_VL_material;
};
