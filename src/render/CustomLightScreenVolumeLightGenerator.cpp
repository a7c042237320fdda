/*
 * Draws the volume-light shapes of a view into a near and a far distance texture and publishes
 * both as shader globals. The update step sizes the textures for the view, or releases them and
 * publishes neutral values when the effect is switched off. The render step relies on those
 * textures and draws three times with one camera: near, far, then a correction on top of the far
 * result. The shader keyword stays off while the textures are being drawn and goes on after the
 * last draw. Disabling or destroying the component returns the globals to their neutral values.
 */
#include "render/CustomLightScreenVolumeLightGenerator.h"

#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/Shader.h"
#include "render/CustomLightDefaultTextureProvider.h"
#include "render/RenderSupport.h"

using engine::Camera, engine::CameraEvent, engine::Shader;

namespace {

constexpr const char* kKeyword = "_KEYWORD_CUSTOM_SCREEN_VOLUME_LIGHT";
// Compared as text with the tag in the shapes' shaders, so the spelling has to stay the same on
// both sides.
constexpr const char* kTag = "CustomRelpacementTagVolumeLight";

/// Keeps a command list attached to the camera for one render, whatever that render does.
class AttachedCommands {
public:
    AttachedCommands(Camera& camera, std::shared_ptr<const engine::CommandBuffer> commands)
        : m_camera(camera), m_commands(std::move(commands)) {
        m_camera.AddCommandBuffer(CameraEvent::BeforeOpaque, m_commands);
    }
    // A copy would remove the same command list a second time when it is destroyed.
    AttachedCommands(const AttachedCommands&) = delete;
    AttachedCommands& operator=(const AttachedCommands&) = delete;
    ~AttachedCommands() { m_camera.RemoveCommandBuffer(CameraEvent::BeforeOpaque, m_commands); }

private:
    // Held by reference, so the guard must not outlive the camera.
    Camera& m_camera;
    std::shared_ptr<const engine::CommandBuffer> m_commands;
};

} // namespace

const SettingFields<CustomLightScreenVolumeLightGenerator>& CustomLightScreenVolumeLightGenerator::settingFields() {
    using Self = CustomLightScreenVolumeLightGenerator;
    // Allocated once and never deleted, so the table stays usable even while other static objects
    // are being destroyed at exit.
    static const auto& kFields =
        *new SettingFields<Self>(SettingFields<Self>()
                                     .with("m_volume_light_open", &Self::m_volume_light_open)
                                     .with("m_resolution", &Self::m_resolution)
                                     .with("m_volume_light_distance_param", &Self::m_volume_light_distance_param)
                                     .with("m_volume_light_extrusion_param", &Self::m_volume_light_extrusion_param));
    return kFields;
}

// Shader globals keep their last value until someone overwrites them, so each path that stops the
// drawing has to come through here.
void CustomLightScreenVolumeLightGenerator::PublishNeutral() {
    engine::ShaderState& globals = Shader::globals();
    globals.SetKeyword(kKeyword, false);
    // Near and far get the same default, which leaves no distance between entry and exit for a
    // shape that still samples them.
    globals.SetTexture("_CustomScreenVolumeLightNear", CustomLightDefaultTextureProvider::takeRFloatZero());
    globals.SetTexture("_CustomScreenVolumeLightFar", CustomLightDefaultTextureProvider::takeRFloatZero());
    globals.SetFloat("_CustomScreenVolumeLightDistanceParam", 1);
}

// The two textures are kept here; they go when the effect is switched off or the component is
// destroyed.
void CustomLightScreenVolumeLightGenerator::OnDisable() {
    CustomLightPass::OnDisable();
    PublishNeutral();
}

void CustomLightScreenVolumeLightGenerator::OnDestroy() {
    // Comes before the resets, so the globals have let go of the textures by the time these are
    // destroyed.
    PublishNeutral();
    m_volume_light_texture_near.Reset();
    m_volume_light_texture_far.Reset();
}

void CustomLightScreenVolumeLightGenerator::DRMultipleUpdate(const DRRenderParams& params) {
    if (!m_volume_light_open) {
        m_volume_light_resolution = ESVLR_Full;
        // The camera may still target the far texture from its last draw, so it is detached before
        // the texture is released.
        if (peekCamera())
            peekCamera()->setTargetTexture({});
        m_volume_light_texture_near.Reset();
        m_volume_light_texture_far.Reset();
        PublishNeutral();
        return;
    }
    const int divisor = RatioDivisor(
        m_resolution, "CustomLight's screen volume light is opened, but resolution is bad, use Full RT instead");
    // A new ratio drops both textures together, so near and far are made afresh at one common
    // size.
    if (m_volume_light_resolution != m_resolution) {
        m_volume_light_texture_near.Reset();
        m_volume_light_texture_far.Reset();
    }
    m_volume_light_resolution = m_resolution;
    // Integer division, held to at least one texel: a 1920 x 1080 view with divisor 2 gives 960 x
    // 540, while a width of 1 with divisor 4 would give 0. Point filtering keeps a sample from
    // blending the distances of two unrelated surfaces.
    const engine::RenderTextureDesc desc{.width = std::max(params.getViewWidth() / divisor, 1),
                                         .height = std::max(params.getViewHeight() / divisor, 1),
                                         .depthBits = 24,
                                         .format = engine::TextureFormat::RFloat,
                                         .filterMode = engine::FilterMode::Point};
    RenderSupport::EnsureTexture(m_volume_light_texture_near, desc);
    RenderSupport::EnsureTexture(m_volume_light_texture_far, desc);
}

// Creates no textures itself, so DRMultipleUpdate must have run for the same view with the effect
// open.
void CustomLightScreenVolumeLightGenerator::DRMultipleRender(const DRRenderParams& params) {
    Camera& camera = ViewCamera(params, {0, 0, 0, 1});
    engine::ShaderState& globals = Shader::globals();
    globals.SetTexture("_CustomScreenVolumeLightNear", m_volume_light_texture_near);
    globals.SetTexture("_CustomScreenVolumeLightFar", m_volume_light_texture_far);
    globals.SetFloat("_CustomScreenVolumeLightDistanceParam", m_volume_light_distance_param);
    globals.SetFloat("_CustomScreenVolumeLightExtrusionParam", m_volume_light_extrusion_param);
    // The shapes read the two textures only once both are drawn.
    globals.SetKeyword(kKeyword, false);

    camera.setTargetTexture(m_volume_light_texture_near);
    camera.SetReplacementShader(Shader::Find("vaneth/Global/ShaderCustomScreenVolumeLightNearGenerator"), kTag);
    camera.Render();

    // Recorded once and reused for later views. The list names no target, so it clears whichever
    // texture the camera is drawing to, at any size.
    if (!m_far_clear) {
        m_far_clear = std::make_shared<engine::CommandBuffer>();
        // The far pass keeps the farthest surface, so its depth starts at the nearest value.
        m_far_clear->ClearRenderTarget(true, true, {0, 0, 0, 1}, 0.0f);
    }
    // Has to hold for both remaining draws: the far pass is cleared by the command list instead,
    // and the correction pass must find the far pass's colour and depth intact.
    camera.setClearFlags(engine::CameraClearFlags::Nothing);
    camera.setTargetTexture(m_volume_light_texture_far);
    {
        // The block ends the attachment before the correction draw; left attached, the list would
        // wipe the far texture again.
        const AttachedCommands clear(camera, m_far_clear);
        camera.SetReplacementShader(Shader::Find("vaneth/Global/ShaderCustomScreenVolumeLightFarGenerator"), kTag);
        camera.Render();
    }
    camera.SetReplacementShader(Shader::Find("vaneth/Global/ShaderCustomScreenVolumeLightFarCorrectionGenerator"),
                                kTag);
    camera.Render();
    // Otherwise the next plain render of this camera would still use the correction shader.
    camera.ResetReplacementShader();
    globals.SetKeyword(kKeyword, true);
}
