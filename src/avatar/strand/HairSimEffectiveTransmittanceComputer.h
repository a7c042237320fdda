#pragma once

#include "core/Types.h"
#include "engine/graphics/ComputeBuffer.h"
#include "engine/graphics/ComputeShader.h"
#include "engine/graphics/RenderTexture.h"
#include "render/DrivenRender.h"

class CustomLight;

namespace HairSim {

enum EEffectiveTransmittanceMapResolution : int {
    EETMR_128_128,
    EETMR_256_256,
    EETMR_512_512,
    EETMR_1024_1024,
    EETMR_2048_2048,
    /// These two give 2048 as well.
    EETMR_4096_4096,
    EETMR_8192_8192,
};

enum EEffectiveTransmittanceMapTargetType : int { EETMTT_None, EETMTT_Head, EETMTT_Hips };

/// How much light passes through hair, seen from the frame's shadow light: a render step that draws the hair's depth
/// and its optical depth into three maps with the camera on its node, turns each optical-depth map into a summed-area
/// table on the GPU, and publishes maps and tables as global shader values. Without a shadow light, or without a
/// camera of its own, it holds nothing and publishes neutral values. The hair manager draws the hair into its two
/// renders. Main thread only.
class HairSimEffectiveTransmittanceComputer final : public DrivenRender {
public:
    static constexpr int kPriority = -8000;

    /// The width of the square maps; none for a value outside the table, which gets 16.
    static std::optional<int> MapWidth(EEffectiveTransmittanceMapResolution resolution);
    /// The passes of a table: the doublings from 1 until `width` is reached.
    static int TablePasses(int width);

    /// None while the step does not draw.
    const Handle<engine::RenderTexture>& depthTexture() const { return m_depth_texture; }
    Handle<engine::RenderTexture> opticalDepthTexture(int k) const;
    Handle<engine::ComputeBuffer> opticalDepthBuffer(int k) const;
    const Handle<engine::Camera>& shadowCamera() const { return m_shadow_camera; }
    /// The table passes of the last render.
    int lastTablePasses() const { return m_last_table_passes; }

    /// The shadow generators' aim point when one is set, else the bone of the target type under the target root.
    Handle<Node> getCameraTarget() const;

    /// Takes the frame's shadow light, which the step draws with; without a camera of its own it takes none.
    void updateComputer(Handle<CustomLight> light);

    bool DRRenderEnabled() const override { return static_cast<bool>(m_shadow_light); }
    void DROneOffUpdate(const DRRenderParams& params) override;
    void DROneOffRender(const DRRenderParams& params) override;

    EEffectiveTransmittanceMapResolution m_resolution = EETMR_1024_1024;
    float m_camera_near_clip = 0;
    float m_camera_far_clip = 4;
    bool m_camera_use_light_fov = true;
    float m_camera_fov = 30;
    float m_camera_orthographic_size = 1;
    Handle<Node> m_camera_target_root;
    EEffectiveTransmittanceMapTargetType m_camera_target_type = EETMTT_None;
    Vec3 m_camera_target_offset{0, 0.9f, 0};
    float m_camera_distance = 1;
    float m_effective_transmittance_layer_interval = 0.007f;

private:
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

    void initComputer();
    void MakeMaps(int width);
    void ReleaseMaps();
    void PublishNeutral() const;
    void PlaceCamera(engine::Camera& camera, const CustomLight& light) const;
    void GenerateTables();

    Handle<engine::Camera> m_shadow_camera;
    Handle<CustomLight> m_shadow_light;
    EEffectiveTransmittanceMapResolution m_texture_resolution = EETMR_1024_1024;
    Owned<engine::RenderTexture> m_depth_texture;
    std::array<Owned<engine::RenderTexture>, 3> m_optical_depth_textures;
    Handle<engine::ComputeShader> m_SAT_generate_shader;
    int m_GenerateSAT_PSO = -1;
    Owned<engine::ComputeBuffer> m_optical_depth_buffer_default;
    std::array<Owned<engine::ComputeBuffer>, 3> m_optical_depth_buffers;
    int m_last_table_passes = 0;
};

} // namespace HairSim
