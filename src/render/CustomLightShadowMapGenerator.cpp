/*
 * Renders the scene's casters from the chosen light into a square depth map and publishes the map
 * with the light's values as shader globals. Each frame, updateGenerator picks the light or none,
 * DROneOffUpdate sizes or releases the map, and DROneOffRender places the camera, publishes and
 * draws. One Parameters value carries all that is published, and a default one switches the shadow
 * off. The global names end in the generator's id, so several generators can run side by side,
 * while the manual aim point is shared by all of them.
 */
#include "render/CustomLightShadowMapGenerator.h"

#include "engine/graphics/Material.h"
#include "engine/scene/Node.h"
#include "render/CustomLight.h"
#include "render/CustomLightDefaultTextureProvider.h"
#include "render/RenderSupport.h"

using engine::Camera;

/// What the shaders are told; as constructed, that there is no shadow.
struct CustomLightShadowMapGenerator::Parameters {
    // Decides validity: with an empty handle, Publish turns the keyword off and binds the default
    // map.
    Handle<engine::Texture> map;
    Mat4 viewProjection{1};
    CustomLightData light;
    CustomLightShadowData shadow;
    Vec4 zBuffer{1};
    Vec3 aimPoint{0};
    Vec3 planeNormal{0};
};

namespace {

constexpr const char* kKeyword = "_KEYWORD_CUSTOM_SHADOW_MAP";

// One instance serves all generators, which is why a single CustomLightShadowCenter steers each
// light camera.
struct ShadowCenterState {
    Handle<Node> m_manual_shadow_center;
};

int MapSize(EShadowMapResolution resolution) {
    // The enumerators count up from 0, so the value is the shift: 3 gives 128 << 3 = 1024, and 5
    // gives 4096, which is cut to 2048. The range test comes first because shifting by a negative
    // or too large amount is undefined.
    if (resolution >= ESMR_128_128 && resolution <= ESMR_8192_8192)
        return std::min(128 << resolution, 2048);
    Log::Error("CustomLight's shadow map is opened, but resolution is bad, use 16*16 RT instead");
    return 16;
}

} // namespace

Handle<Node>& CustomLightShadowMapGenerator::manualShadowCenter() {
    return Global<ShadowCenterState>().m_manual_shadow_center;
}

Handle<Node> CustomLightShadowMapGenerator::getCameraTarget() const {
    // The shared node wins over this generator's own root and type. Once it is destroyed the
    // handle tests empty and the generator's own target applies again.
    if (manualShadowCenter())
        return manualShadowCenter();
    return CameraTargetUnder(m_camera_target_root, m_camera_target_type);
}

Handle<Node> CustomLightShadowMapGenerator::CameraTargetUnder(const Handle<Node>& root, EShadowMapTargetType type) {
    if (!root || type == ESMTT_None)
        return {};
    // The paths start at a child of the root, so the root must be the node directly above
    // "globalscale". Each type other than none and head takes the hips.
    return root->Find(type == ESMTT_Head
                          ? "globalscale/Hips/Pelvis_low/Spine/Spine1/Spine2/Spine3/Neck/Neck1/HeadLine/Head"
                          : "globalscale/Hips");
}

std::string CustomLightShadowMapGenerator::makeShaderGlobalName(std::string_view name) const {
    // Id 1 turns "_CustomShadowMap" into "_CustomShadowMap1". The name is built anew at each call,
    // so changing the id while enabled would leave the old names at their last values.
    return fmt::format("{}{}", name, m_shadow_map_id);
}

void CustomLightShadowMapGenerator::CreateMaterials() {
    m_materials = {
        RenderSupport::MaterialOf(m_shader_shadow_map_generator, "vaneth/Global/ShadowMapGenerator"),
        RenderSupport::MaterialOf(m_shader_shadow_map_generator_clip, "vaneth/Global/ShadowMapGeneratorClip")};
}

void CustomLightShadowMapGenerator::OnDisable() {
    CustomLightPass::OnDisable();
    // The receivers must not go on reading a map that is no longer drawn.
    engine::Shader::globals().DisableKeyword(makeShaderGlobalName(kKeyword));
}

void CustomLightShadowMapGenerator::OnDestroy() {
    m_shadow_texture.Reset();
}

void CustomLightShadowMapGenerator::updateGenerator(const LightingFrame& frame) {
    CustomLightPass::updateGenerator(frame);
    // Set only when a camera exists, and DRRenderEnabled reports this handle. That is what lets
    // the render step use camera and light without testing them.
    m_shadow_light = peekCamera() && frame.shadow ? frame.chosenLight : nullptr;
}

void CustomLightShadowMapGenerator::DROneOffUpdate(const DRRenderParams& /*params*/) {
    if (m_shadow_light) {
        const int size = MapSize(m_resolution);
        RenderSupport::EnsureTexture(m_shadow_texture, {.width = size,
                                                        .height = size,
                                                        .depthBits = 24,
                                                        .format = engine::TextureFormat::RFloat,
                                                        .filterMode = engine::FilterMode::Point});
        return;
    }
    // No light this frame: the map is released, the camera node returns to the identity transform,
    // and the defaults replace what the last light published.
    m_shadow_texture.Reset();
    if (peekCamera()) {
        node()->setPosition(Vec3(0));
        node()->setRotation(engine::kNoRotation);
        node()->setLocalScale(Vec3(1));
    }
    Publish({});
}

// Runs only while DRRenderEnabled holds, and needs the texture that DROneOffUpdate made in the
// same frame.
void CustomLightShadowMapGenerator::DROneOffRender(const DRRenderParams& params) {
    Camera& camera = *peekCamera();
    camera.setClearFlags(engine::CameraClearFlags::SolidColor);
    // The map stores the red channel, so a texel that no caster covers keeps 1, the far end of the
    // range.
    camera.setBackgroundColor({1, 1, 1, 0});
    camera.setCullingMask(params.getCameraCullingMask());
    camera.setDepth(0);
    camera.setTargetTexture(m_shadow_texture);

    const Handle<Node> target = getCameraTarget();
    const Vec3 aimPoint = target ? target->position() : Vec3(0);
    // The order matters: CurrentParameters reads the matrices and clip planes that PlaceCamera
    // sets, and publishing before the draw means the casters are drawn with this frame's globals.
    PlaceCamera(camera, aimPoint);
    Publish(CurrentParameters(camera, aimPoint));
    RenderSeries({ECRNTBeforeRenderShadowMap, ECRNTAfterRenderShadowMap, "CustomRelpacementTagCastShadow"},
                 m_materials);
}

// Three cases. A rect light is orthographic and stays at its own position; another light with
// m_shadow_ortho is treated as directional and placed relative to the aim point; the rest are
// perspective, from the light's position.
void CustomLightShadowMapGenerator::PlaceCamera(Camera& camera, const Vec3& aimPoint) const {
    const Node& light = *m_shadow_light->node();
    const CustomLightData& data = m_shadow_light->peekLightData();
    const CustomLightShadowData& shadow = m_shadow_light->peekLightShadowData();
    // A rect light is excluded even with m_shadow_ortho set, because its real position matters.
    const bool directional = shadow.m_shadow_ortho && !data.m_is_rect_light;
    const bool sizedByLight = data.m_is_rect_light && m_camera_use_light_orthographic_size;

    camera.setNearClipPlane(shadow.m_shadow_near_clip);
    camera.setFarClipPlane(shadow.m_shadow_far_clip);
    camera.setOrthographic(shadow.m_shadow_ortho || data.m_is_rect_light);
    // The map is square, so the larger extent decides: a radius of 0.5 and a length of 2 give a
    // size of 2.
    camera.setOrthographicSize(sizedByLight ? std::max(data.m_source_radius, data.m_source_length)
                                            : m_camera_orthographic_size);
    if (!camera.orthographic())
        camera.setFieldOfView(m_camera_use_light_fov ? shadow.m_shadow_fov : m_camera_fov);

    // A directional light has no meaningful position, so the camera backs away from the aim point
    // against the light. Aim point (0, 0, 0), offset (0, 0.9, 0), forward (0, -1, 0) and distance
    // 1 put it at (0, 1.9, 0).
    node()->setPosition(directional ? aimPoint + m_camera_target_offset - light.forward() * m_camera_distance
                                    : light.position());
    node()->setRotation(light.rotation());
    node()->setLocalScale(light.localScale());
}

auto CustomLightShadowMapGenerator::CurrentParameters(const Camera& camera, const Vec3& aimPoint) const -> Parameters {
    // The double cross product leaves the horizontal part of the light's direction: with up along
    // y, forward (0.6, -0.8, 0) gives (0.6, 0, 0). It is not normalized, and a light pointing
    // straight down gives zero. The matrix product applies the view first, then the projection.
    Parameters parameters{
        .map = m_shadow_texture,
        .viewProjection = camera.projectionMatrix() * camera.worldToCameraMatrix(),
        .light = m_shadow_light->peekLightData(),
        .shadow = m_shadow_light->peekLightShadowData(),
        .zBuffer = RenderSupport::ZBufferParams(camera.nearClipPlane(), camera.farClipPlane()),
        .aimPoint = aimPoint,
        .planeNormal = glm::cross(glm::cross(engine::kUp, m_shadow_light->node()->forward()), engine::kUp),
    };
    // The offsets go onto the copy held in parameters; the light's own data stays as it is, so
    // they don't add up from frame to frame.
    parameters.shadow.m_shadow_bias_n += m_shadow_bias_n_offset;
    parameters.shadow.m_shadow_bias_d += m_shadow_bias_d_offset;
    return parameters;
}

// Writes the full set of names on each call, valid or not, so nothing of an earlier light remains
// in the globals.
void CustomLightShadowMapGenerator::Publish(const Parameters& parameters) const {
    engine::ShaderState& globals = engine::Shader::globals();
    const auto name = [this](std::string_view field) { return makeShaderGlobalName(field); };
    const bool valid = static_cast<bool>(parameters.map);
    const CustomLightData& light = parameters.light;
    const CustomLightShadowData& shadow = parameters.shadow;
    const float rect = light.m_is_rect_light ? 1.0f : 0.0f;

    globals.SetKeyword(name(kKeyword), valid);
    globals.SetInt(name("_CustomShadowMapValid"), valid);
    globals.SetTexture(name("_CustomShadowMap"),
                       valid ? parameters.map
                             : Handle<engine::Texture>(CustomLightDefaultTextureProvider::takeRFloatOne()));
    // Falls back to 1 rather than 0, which keeps a division by the size finite.
    globals.SetFloat(name("_CustomShadowMapSize"), valid ? static_cast<float>(parameters.map->width()) : 1);
    globals.SetMatrix(name("_CustomShadowMapVP"), parameters.viewProjection);
    globals.SetVector(name("_CustomShadowLightPosition"), light.m_position);
    globals.SetColor(name("_CustomShadowLightColor"), light.m_color_center);
    globals.SetFloat(name("_CustomShadowLightIntensity"), light.m_Intensity);
    globals.SetFloat(name("_CustomShadowStrength"), shadow.m_shadow_strength);
    globals.SetFloat(name("_CustomShadowBiasN"), shadow.m_shadow_bias_n);
    globals.SetFloat(name("_CustomShadowBiasD"), shadow.m_shadow_bias_d);
    globals.SetFloat(name("_CustomShadowLightSize"), shadow.m_shadow_light_size);
    globals.SetInt(name("_CustomShadowOutOfBounds"), shadow.m_shadow_out_of_bounds);
    globals.SetInt(name("_CustomShadowLightIsRect"), light.m_is_rect_light);
    // The factor is 0 for a light that is not a rect light, so these four values are zero whatever
    // its data holds.
    globals.SetVector(name("_CustomShadowLightRectDirection"), Vec4(Vec3(light.m_direction) * rect, 0));
    globals.SetVector(name("_CustomShadowLightRectTangent"), Vec4(Vec3(light.m_tangent) * rect, 0));
    globals.SetFloat(name("_CustomShadowLightRectSourceRadius"), light.m_source_radius * rect);
    globals.SetFloat(name("_CustomShadowLightRectSourceLength"), light.m_source_length * rect);
    globals.SetVector(name("_CustomShadowZBufferParams"), parameters.zBuffer);
    globals.SetVector(name("_CustomShadowCastSourcePostion"), light.m_position);
    // Together with the next value this describes a plane through the aim point that faces along
    // the light's horizontal direction.
    globals.SetVector(name("_CustomShadowCastObscuredPlanePoint"), Vec4(parameters.aimPoint, 0));
    globals.SetVector(name("_CustomShadowCastObscuredPlaneNormal"), Vec4(parameters.planeNormal, 0));
}

void CustomLightShadowCenter::Update() {
    // Written again on each update, so with several such components the last to update wins. If
    // the assigned node is destroyed, its handle tests empty and the component's own node takes
    // over.
    CustomLightShadowMapGenerator::manualShadowCenter() = shadowCenter ? shadowCenter : node();
}
