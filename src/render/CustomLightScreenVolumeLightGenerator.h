#pragma once

#include "core/SettingFields.h"
#include "render/CustomLightPass.h"

enum EScreenVolumeLightRatio : int { ESVLR_Full, ESVLR_Half, ESVLR_Quarter };

/// Draws the volume-light shapes of the view (the objects tagged "CustomRelpacementTagVolumeLight") into two
/// textures: the distance at which each pixel's ray enters a shape, and the distance at which it leaves it or meets the
/// scene, whichever is nearer. A shape's own material reads them as "_CustomScreenVolumeLightNear" and "…Far".
class CustomLightScreenVolumeLightGenerator : public CustomLightPass {
public:
    static const SettingFields<CustomLightScreenVolumeLightGenerator>& settingFields();

    CustomLightScreenVolumeLightGenerator()
        : CustomLightPass(GeneratorKind::ScreenVolumeLight, Registration::FromStart,
                          "OnStartScreenVolumeLightGenerator") {}

    void setVolumeLightOpen(bool open) { m_volume_light_open = open; }

    bool DRRenderEnabled() const override { return m_volume_light_open; }
    void DRMultipleUpdate(const DRRenderParams& params) override;
    void DRMultipleRender(const DRRenderParams& params) override;

    bool m_volume_light_open = true;
    EScreenVolumeLightRatio m_resolution = ESVLR_Full;
    /// Published as "_CustomScreenVolumeLightDistanceParam": the glow of one metre of beam.
    float m_volume_light_distance_param = 1;
    /// Published as "_CustomScreenVolumeLightExtrusionParam": how far the shapes are pushed out along their normals.
    float m_volume_light_extrusion_param = 0;

private:
    int renderPriority() const override { return -9000; }
    void OnDisable() override;
    void OnDestroy() override;
    void PublishNeutral();

    EScreenVolumeLightRatio m_volume_light_resolution = ESVLR_Full;
    Owned<engine::RenderTexture> m_volume_light_texture_near;
    Owned<engine::RenderTexture> m_volume_light_texture_far;
    std::shared_ptr<engine::CommandBuffer> m_far_clear;
};
