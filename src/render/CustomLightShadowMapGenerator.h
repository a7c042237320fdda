#pragma once

#include "render/CustomLightPass.h"

class CustomLight;

enum EShadowMapResolution : int {
    ESMR_128_128,
    ESMR_256_256,
    ESMR_512_512,
    ESMR_1024_1024,
    ESMR_2048_2048,
    /// These two give 2048 as well.
    ESMR_4096_4096,
    ESMR_8192_8192,
};

/// Draws the depth map of the frame's shadow light and publishes it under names that end in the generator's id.
/// The receivers read the maps 0 and 1, and prefer 1 where it reaches. Set the id before the generator is enabled.
class CustomLightShadowMapGenerator : public CustomLightPass {
public:
    enum EShadowMapTargetType { ESMTT_None, ESMTT_Head, ESMTT_Hips };

    CustomLightShadowMapGenerator() : CustomLightPass(GeneratorKind::ShadowMap, Registration::WhileEnabled) {}

    /// While it lives, every light camera aims at this node.
    static Handle<Node>& manualShadowCenter();

    /// The node that the light camera aims at, or none for the world's origin.
    Handle<Node> getCameraTarget() const;
    /// The avatar's head or hips under `root`; none for no root, no type or no such bone.
    static Handle<Node> CameraTargetUnder(const Handle<Node>& root, EShadowMapTargetType type);
    std::string makeShaderGlobalName(std::string_view name) const;

    void updateGenerator(const LightingFrame& frame) override;
    void setCameraTargetRoot(Handle<Node> root) override { m_camera_target_root = root; }
    bool DRRenderEnabled() const override { return static_cast<bool>(m_shadow_light); }
    void DROneOffUpdate(const DRRenderParams& params) override;
    void DROneOffRender(const DRRenderParams& params) override;

    int m_shadow_map_id = 0;
    EShadowMapResolution m_resolution = ESMR_1024_1024;
    float m_shadow_bias_n_offset = 5e-05f;
    float m_shadow_bias_d_offset = 5e-05f;
    bool m_camera_use_light_fov = true;
    float m_camera_fov = 30;
    /// For a rect light: the map is as large as the light.
    bool m_camera_use_light_orthographic_size = false;
    float m_camera_orthographic_size = 1;
    Handle<Node> m_camera_target_root;
    EShadowMapTargetType m_camera_target_type = ESMTT_None;
    /// A directional light's camera looks at the aim point plus this offset, from this distance.
    Vec3 m_camera_target_offset{0, 0.9f, 0};
    float m_camera_distance = 1;
    Handle<engine::Shader> m_shader_shadow_map_generator;
    Handle<engine::Shader> m_shader_shadow_map_generator_clip;

private:
    struct Parameters;

    int renderPriority() const override { return -9900 + m_shadow_map_id; }
    void CreateMaterials() override;
    void OnDisable() override;
    void OnDestroy() override;

    void PlaceCamera(engine::Camera& camera, const Vec3& aimPoint) const;
    Parameters CurrentParameters(const engine::Camera& camera, const Vec3& aimPoint) const;
    void Publish(const Parameters& parameters) const;

    Owned<engine::RenderTexture> m_shadow_texture;
    Handle<CustomLight> m_shadow_light;
    /// Solid casters, then cut-outs.
    std::array<Owned<engine::Material>, 2> m_materials;
};

/// Makes a node the point that all light cameras aim at.
class CustomLightShadowCenter : public engine::Component {
public:
    /// None for the component's own node.
    Handle<Node> shadowCenter;

private:
    void Awake() override { Update(); }
    void Update() override;
};
