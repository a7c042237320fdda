#pragma once

#include "core/SettingFields.h"
#include "render/CustomLightPass.h"

#include <optional>

enum ESSRRatio : int { ESSRR_Full, ESSRR_Half, ESSRR_Quarter };
enum ESSRBlurType : int { ESSRBT_None, ESSRBT_1D, ESSRBT_2D };

/// Reflections traced in screen space, for a post effect that wants them on its own picture: `prepareSSR` draws the
/// surfaces' normals and reflectivity, `makeSSR` traces them through the G pass's depth, blurs the result and lays it
/// over the picture. Its render step draws nothing, and it needs the G pass.
class CustomLightScreenSpaceReflectionGenerator : public CustomLightPass {
public:
    static const SettingFields<CustomLightScreenSpaceReflectionGenerator>& settingFields();

    CustomLightScreenSpaceReflectionGenerator()
        : CustomLightPass(GeneratorKind::ScreenSpaceReflection, Registration::FromStart,
                          "OnStartScreenSpaceReflectionGenerator") {}

    bool DRRenderEnabled() const override { return m_doSSR; }
    void DRMultipleUpdate(const DRRenderParams& params) override;
    void DRMultipleRender(const DRRenderParams& /*params*/) override {}

    /// Draws what the trace needs of the view's surfaces.
    void prepareSSR(const DRRenderParams& params);
    /// Traces, blurs and lays the reflections over `source`, a picture of the view.
    void makeSSR(const Handle<engine::RenderTexture>& source);

    /// Both steps on a picture of the render driver's view, with the scene's generator; false without one.
    static bool LayOver(const Handle<engine::RenderTexture>& picture);

    /// The blur passes that the last `makeSSR` ran.
    int blurPassCount() const { return m_blur_passes; }

    bool m_doSSR = true;
    ESSRRatio m_resolution = ESSRR_Full;
    int m_blurIterationCount = 4;
    ESSRBlurType m_blurType = ESSRBT_2D;

private:
    int renderPriority() const override { return -9400; }
    void CreateMaterials() override;
    void OnDestroy() override;
    void Blur(const Handle<engine::RenderTexture>& from, const Handle<engine::RenderTexture>& to, int pass);

    ESSRRatio m_SSR_resolution = ESSRR_Full;
    Owned<engine::RenderTexture> m_SSR_data_texture;
    Owned<engine::RenderTexture> m_SSR_texture;
    Owned<engine::Material> m_material;
    /// The view's pixels that the last `prepareSSR` drew receivers in, grown by what the blurs spread; none for all.
    std::optional<engine::Rect> m_region;
    /// The nearest and the farthest view-space depth (z, negative in front) at which the G pass can have drawn
    /// anything, with a margin; a ray that has left that range can meet nothing more.
    Vec2 m_depth_range{0, -1e30f};
    int m_blur_passes = 0;
};
