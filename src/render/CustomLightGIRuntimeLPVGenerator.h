#pragma once

#include "core/SettingFields.h"
#include "render/CustomLightPass.h"

class CustomLight;
namespace engine {
class ComputeBuffer;
class ComputeShader;
} // namespace engine

enum EGIRSMResolution : int { EGIRSMR_256_256, EGIRSMR_512_512, EGIRSMR_1024_1024 };
enum EGILPVResolution : int { EGILPVR_32_32_32, EGILPVR_64_64_64 };

/// Light bounced once off the scene, from the shadow light: a map of what the light reaches (its colour, normal and
/// place) is drawn from the light, each of its texels is put into the cell of a grid in the light's box as a lobe of
/// first-order harmonics, and the grid spreads the light to the neighbouring cells a number of times. The materials
/// read the result through "_KEYWORD_CUSTOM_GI_LPV".
class CustomLightGIRuntimeLPVGenerator : public CustomLightPass, public engine::CameraHooks {
public:
    static const SettingFields<CustomLightGIRuntimeLPVGenerator>& settingFields();

    enum ERSMTargetType { ERSMTT_None, ERSMTT_Head, ERSMTT_Hips };

    /// The injection kernel of the last frame, and how often it ran.
    struct Injection {
        std::string kernel;
        int dispatches = 0;
    };

    CustomLightGIRuntimeLPVGenerator()
        : CustomLightPass(GeneratorKind::GIRuntimeLPV, Registration::FromStart, "OnStartGIRuntimeLPVGenerator") {}

    /// 32 or 64 cells a side; 16 for a bad value.
    static void calculateLPVGridCount(EGILPVResolution resolution, int& width, int& height, int& volumeDepth);
    /// The forward direction with its part along `up`, a unit vector, taken away.
    static Vec3 calculateObscuredPlaneNormal(const Vec3& forward, const Vec3& up);
    /// The kernel that puts shadow-map texels into the grid, for rx × ry texels a cell, and its block of texels.
    static std::pair<const char*, int> InjectionKernel(int texelsPerCell);
    /// The node that the light camera aims at, or none for the world's origin.
    Handle<Node> getCameraTarget() const;
    const Injection& lastInjection() const { return m_last_injection; }

    void updateGenerator(const LightingFrame& frame) override;
    void setCameraTargetRoot(Handle<Node> root) override { m_camera_target_root = root; }
    bool DRRenderEnabled() const override { return static_cast<bool>(m_RSM_light); }
    void DROneOffUpdate(const DRRenderParams& params) override;
    void DROneOffRender(const DRRenderParams& params) override;

    EGIRSMResolution m_RSM_resolution_selected = EGIRSMR_256_256;
    float m_RSM_bias_n_offset = 0.25f;
    float m_RSM_bias_d_offset = 0.1f;
    EGILPVResolution m_LPV_resolution_selected = EGILPVR_64_64_64;
    int m_LPV_propagation_times = 0;
    bool m_camera_use_light_fov = true;
    float m_camera_fov = 30;
    float m_camera_orthographic_size = 1;
    bool m_camera_use_light_clip_plane = true;
    float m_camera_near_plane = 0;
    float m_camera_far_plane = 4;
    Handle<Node> m_camera_target_root;
    ERSMTargetType m_camera_target_type = ERSMTT_None;
    Vec3 m_camera_target_offset{0, 0.9f, 0};
    float m_camera_distance = 1;

private:
    struct Grid;

    int renderPriority() const override { return -9950; }
    void CreateMaterials() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnRenderImage(Handle<engine::RenderTexture> source, Handle<engine::RenderTexture> destination) override;

    void PlaceCamera(engine::Camera& camera, const Vec3& aimPoint) const;
    Grid CurrentGrid() const;
    void ReleaseAll();
    void PublishNeutral();
    void initProperties();
    void LPVInjection();
    void LPVPropagation();

    bool m_RSM_camera_last_step = false;
    EGIRSMResolution m_RSM_resolution = EGIRSMR_256_256;
    Owned<engine::RenderTexture> m_RSM_texture_color;
    Owned<engine::RenderTexture> m_RSM_texture_normal;
    Owned<engine::RenderTexture> m_RSM_texture_depth;
    Handle<CustomLight> m_RSM_light;
    EGILPVResolution m_LPV_resolution = EGILPVR_64_64_64;
    Owned<engine::ComputeBuffer> m_LPV_SHDatas;
    /// The injected terms, then the propagated ones; red, green, blue each.
    std::array<Owned<engine::RenderTexture>, 6> m_LPV_textures;
    /// The propagated terms of every other step, which the next one reads while it writes the published ones.
    std::array<Owned<engine::RenderTexture>, 3> m_LPV_step_textures;
    Handle<engine::ComputeShader> m_GIRuntime_shader;
    int m_GIRuntime_kernel_LPVClear = -1;
    int m_GIRuntime_kernel_LPVPropagation = -1;
    int m_GIRuntime_kernel_LPVDataTransfer = -1;
    Owned<engine::Material> m_material_RSM_generator;
    Owned<engine::Material> m_material_RSM_generator_clip;
    Injection m_last_injection;
    /// Blocks of cells, first and last, as `DispatchOverCells` takes them: where this frame's light can be, and where
    /// the kernels run, which also holds where the last frame's was, so that no cell keeps light it no longer has.
    struct Blocks {
        glm::ivec3 first{0};
        glm::ivec3 last{-1};
        bool empty() const { return glm::any(glm::lessThan(last, first)); }
    };
    Blocks m_lit_blocks;
    Blocks m_run_blocks;
    Blocks m_last_lit_blocks;
    /// The steps that the textures' cells were last all written with: the intermediate ones are written only by some.
    int m_run_propagation_times = -1;
    Blocks LitBlocks() const;
};
