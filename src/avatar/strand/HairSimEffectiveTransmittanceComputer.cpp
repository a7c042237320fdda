/*
 * Renders hair from a light's point of view into a depth map and three optical depth maps, then
 * turns each of those three into a table buffer with a multi-pass compute kernel. LateUpdate picks
 * the light, DROneOffUpdate makes or drops the maps to suit, and DROneOffRender draws and fills
 * them. The results reach other shaders as global shader values. Without a light the maps are
 * released and neutral values are published, so those globals still have something bound.
 */
#include "avatar/strand/HairSimEffectiveTransmittanceComputer.h"

#include "avatar/strand/HairSimHelper.h"
#include "avatar/strand/HairSimManager.h"
#include "avatar/strand/StrandDispatch.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Shader.h"
#include "engine/scene/Node.h"
#include "render/CustomLight.h"
#include "render/CustomLightDefaultTextureProvider.h"
#include "render/CustomLightManager.h"
#include "render/CustomLightShadowMapGenerator.h"
#include "render/PlatformRenderDriver.h"

using engine::Camera, engine::RenderTexture, engine::RenderTextureDesc, engine::TextureFormat;

namespace HairSim {

namespace {

constexpr const char* kShaderName = "NewMaterials/Shaders/HairSim/SummedAreaTableGenerator";
constexpr int kBadResolutionWidth = 16;
/// Three floats an entry.
constexpr int kTableStride = 12;
// In the order of the optical depth maps and tables: entry k names the global for table k.
constexpr const char* kBufferNames[] = {"_CustomEffectiveTransmittanceOpticalDepthBuffer1",
                                        "_CustomEffectiveTransmittanceOpticalDepthBuffer2",
                                        "_CustomEffectiveTransmittanceOpticalDepthBuffer3"};

// Without a manager the notice is dropped, and the render that it goes with still takes place.
void NotifyManager(const Handle<Camera>& camera, EHairSimNotifyType type) {
    if (const Handle<HairSimManager> manager = HairSimManager::existing())
        manager->OnHairSimNotify(camera, type);
}

// The four values describe one map and are set together, so that a shader does not pair a new map
// with an old matrix or size.
void PublishDepth(Handle<engine::Texture> map, const Mat4& viewProjection, int size, float layerInterval) {
    engine::ShaderState& globals = engine::Shader::globals();
    globals.SetTexture("_CustomEffectiveTransmittanceDepthMap", map);
    globals.SetMatrix("_CustomEffectiveTransmittanceDepthMapVP", viewProjection);
    globals.SetInt("_CustomEffectiveTransmittanceDepthMapSize", size);
    globals.SetFloat("_CustomEffectiveTransmittanceLayerInterval", layerInterval);
}

} // namespace

std::optional<int> HairSimEffectiveTransmittanceComputer::MapWidth(EEffectiveTransmittanceMapResolution resolution) {
    switch (resolution) {
    case EETMR_128_128: return 128;
    case EETMR_256_256: return 256;
    case EETMR_512_512: return 512;
    case EETMR_1024_1024: return 1024;
    // The larger settings are capped at 2048, since each map also needs a table of width × width
    // entries.
    case EETMR_2048_2048:
    case EETMR_4096_4096:
    case EETMR_8192_8192: return 2048;
    }
    return std::nullopt;
}

// The number of doublings from 1 that reach the width, its base-2 logarithm rounded up: 0 for 1, 4
// for 16, 10 for 1024 and 11 for 2048.
int HairSimEffectiveTransmittanceComputer::TablePasses(int width) {
    int passes = 0;
    // Counted in long long so that the last doubling cannot overflow for a large int width.
    for (long long reached = 1; reached < width; reached *= 2)
        ++passes;
    return passes;
}

Handle<RenderTexture> HairSimEffectiveTransmittanceComputer::opticalDepthTexture(int k) const {
    // at() throws for an index outside the list; a negative one becomes a huge size_t and is
    // caught in the same way.
    return m_optical_depth_textures.at(static_cast<std::size_t>(k)).get();
}

Handle<engine::ComputeBuffer> HairSimEffectiveTransmittanceComputer::opticalDepthBuffer(int k) const {
    return m_optical_depth_buffers.at(static_cast<std::size_t>(k)).get();
}

void HairSimEffectiveTransmittanceComputer::Start() {
    // The driver holds the step weakly and passes over it once it is destroyed.
    if (const Handle<PlatformRenderDriver> driver = PlatformRenderDriver::getInstance())
        driver->registerDrivenRender(kPriority, Handle<DrivenRender>(this));
    initComputer();
}

void HairSimEffectiveTransmittanceComputer::initComputer() {
    // Made also without a camera, for the neutral values.
    m_optical_depth_buffer_default = HairSimHelper::InitializeBufferWithData(std::vector<Vec3>{Vec3(0)});
    m_shadow_camera = node()->GetComponent<Camera>();
    if (!m_shadow_camera)
        return;
    // The camera draws only when DROneOffRender calls Render, so it must not be enabled and draw
    // by itself as well.
    m_shadow_camera->setEnabled(false);
    // Loaded only when there is a camera. DROneOffRender tests for the camera before it gets to
    // GenerateTables, which uses this shader without a check.
    m_SAT_generate_shader = StrandDispatch::BuiltInShader(kShaderName);
    m_GenerateSAT_PSO = StrandDispatch::Kernel(*m_SAT_generate_shader, "GenerateSATPowerOf2BufferFloat3");
}

void HairSimEffectiveTransmittanceComputer::LateUpdate() {
    updateComputer(CustomLightManager::takeShadowLight());
}

void HairSimEffectiveTransmittanceComputer::updateComputer(Handle<CustomLight> light) {
    // Without a camera of its own it never draws.
    if (!m_shadow_camera)
        return;
    // A null light is stored too: it is what makes DROneOffUpdate release the maps.
    m_shadow_light = light;
    m_shadow_camera->setEnabled(false);
}

Handle<Node> HairSimEffectiveTransmittanceComputer::getCameraTarget() const {
    // A center set by hand takes precedence over the target searched for under the root.
    if (const Handle<Node>& center = CustomLightShadowMapGenerator::manualShadowCenter())
        return center;
    return CustomLightShadowMapGenerator::CameraTargetUnder(
        m_camera_target_root, static_cast<CustomLightShadowMapGenerator::EShadowMapTargetType>(m_camera_target_type));
}

void HairSimEffectiveTransmittanceComputer::DROneOffUpdate(const DRRenderParams& /*params*/) {
    if (!m_shadow_light) {
        m_texture_resolution = EETMR_1024_1024;
        if (m_shadow_camera) {
            // The camera lets go of its targets before ReleaseMaps drops the textures behind them.
            m_shadow_camera->SetTargetBuffers(nullptr);
            m_shadow_camera->node()->setLocalPosition(Vec3(0));
            m_shadow_camera->node()->setLocalRotation(engine::kNoRotation);
            m_shadow_camera->node()->setLocalScale(Vec3(1));
        }
        ReleaseMaps();
        PublishNeutral();
        return;
    }
    const std::optional<int> known = MapWidth(m_resolution);
    if (!known)
        Log::Error("HairSimEffectiveTransmittance map is opened, but resolution is bad, use 16*16 RT instead");
    // An unknown setting still yields working maps, 16 wide, so the render step needs no case of
    // its own for it.
    const int width = known.value_or(kBadResolutionWidth);
    const bool missing =
        !m_depth_texture || std::ranges::any_of(m_optical_depth_textures, [](const auto& map) { return !map; });
    // The test for missing maps comes first, as it guards the reads of the depth texture after it.
    // The setting is compared besides the width, so a change from 2048 to 4096 rebuilds the maps
    // although both are 2048 wide.
    if (missing || m_depth_texture->width() != width || m_depth_texture->height() != width ||
        m_resolution != m_texture_resolution) {
        m_texture_resolution = m_resolution;
        m_shadow_camera->SetTargetBuffers(nullptr);
        MakeMaps(width);
    }
}

void HairSimEffectiveTransmittanceComputer::MakeMaps(int width) {
    ReleaseMaps();
    RenderTextureDesc desc{.width = width,
                           .height = width,
                           .depthBits = 24,
                           .format = TextureFormat::RFloat,
                           .filterMode = engine::FilterMode::Point,
                           .wrapMode = engine::TextureWrapMode::Clamp};
    m_depth_texture = engine::Create<RenderTexture>(desc);
    // The color maps have no depth of their own, because they are drawn together with the depth
    // texture made above.
    desc.depthBits = 0;
    desc.format = TextureFormat::ARGB32;
    for (Owned<RenderTexture>& map : m_optical_depth_textures)
        map = engine::Create<RenderTexture>(desc);
    // One entry for each texel: at a width of 2048 that is 4,194,304 entries of 12 bytes, or 48
    // MiB for each table.
    for (Owned<engine::ComputeBuffer>& table : m_optical_depth_buffers)
        table = HairSimHelper::InitializeBufferWithOutData(width * width, kTableStride);
}

void HairSimEffectiveTransmittanceComputer::OnDestroy() {
    ReleaseMaps();
    // Released only here and not with the maps, because PublishNeutral binds this buffer right
    // after the maps are gone.
    HairSimHelper::UnitializeBuffer(m_optical_depth_buffer_default);
}

void HairSimEffectiveTransmittanceComputer::ReleaseMaps() {
    m_depth_texture = nullptr;
    for (Owned<RenderTexture>& map : m_optical_depth_textures)
        map = nullptr;
    for (Owned<engine::ComputeBuffer>& table : m_optical_depth_buffers)
        HairSimHelper::UnitializeBuffer(table);
}

void HairSimEffectiveTransmittanceComputer::PublishNeutral() const {
    // Stands for a map of one texel with an identity matrix; each of the three table globals gets
    // the single zero entry.
    PublishDepth(CustomLightDefaultTextureProvider::takeRFloatOne(), Mat4(1), 1, 0.1f);
    for (const char* name : kBufferNames)
        engine::Shader::globals().SetBuffer(name, m_optical_depth_buffer_default);
}

void HairSimEffectiveTransmittanceComputer::PlaceCamera(Camera& camera, const CustomLight& light) const {
    // All settings are written again before each frame's render, so nothing changed on the camera
    // elsewhere carries over. The white background clears the depth map's red channel to 1.
    camera.setClearFlags(engine::CameraClearFlags::SolidColor);
    camera.setBackgroundColor(Color(1, 1, 1, 0));
    // Nothing of the scene: only what the hair manager draws after this camera's render reaches the maps.
    camera.setCullingMask(0);
    camera.setOrthographic(true);
    camera.setOrthographicSize(0.9f);
    camera.setFieldOfView(30);
    camera.setDepth(0);
    const Handle<Node> target = getCameraTarget();
    // Without a target the camera aims at the world origin.
    const Vec3 aim = target ? target->position() : Vec3(0);
    camera.setNearClipPlane(m_camera_near_clip);
    camera.setFarClipPlane(m_camera_far_clip);
    const Node& lightNode = *light.node();
    Node& cameraNode = *camera.node();
    const CustomLightShadowData& shadow = light.peekLightShadowData();
    // An orthographic light has no position of its own to draw from, so the camera backs away from
    // the target against the light's direction: for a target at (0, 1, 0), no offset, a light
    // pointing straight down and a distance of 3, it stands at (0, 4, 0). Otherwise it stands at
    // the light, and the target plays no part.
    if (shadow.m_shadow_ortho) {
        camera.setOrthographicSize(m_camera_orthographic_size);
        cameraNode.setPosition(aim + m_camera_target_offset - lightNode.forward() * m_camera_distance);
    } else {
        camera.setOrthographic(false);
        camera.setFieldOfView(m_camera_use_light_fov ? shadow.m_shadow_fov : m_camera_fov);
        cameraNode.setPosition(lightNode.position());
    }
    // Both cases share the light's rotation, so the view runs along the light's direction.
    cameraNode.setRotation(lightNode.rotation());
    cameraNode.setLocalScale(lightNode.localScale());
}

// Two renders with the same camera placement: the depth map first, then the optical depth maps.
// The manager is notified before and after each, and told which of the two it is.
void HairSimEffectiveTransmittanceComputer::DROneOffRender(const DRRenderParams& /*params*/) {
    if (!m_shadow_light || !m_shadow_camera || !m_depth_texture)
        return;
    Camera& camera = *m_shadow_camera;
    PlaceCamera(camera, *m_shadow_light);

    camera.SetTargetBuffers(engine::RenderTarget(m_depth_texture));
    NotifyManager(m_shadow_camera, EHSNTBeforeRenderEffectiveTransmittanceDepthMap);
    camera.Render();
    NotifyManager(m_shadow_camera, EHSNTAfterRenderEffectiveTransmittanceDepthMap);
    // Published between the renders, so that this frame's depth map and matrix are already in the
    // globals when the optical depth is drawn.
    PublishDepth(m_depth_texture, camera.projectionMatrix() * camera.worldToCameraMatrix(), m_depth_texture->width(),
                 m_effective_transmittance_layer_interval);

    camera.SetTargetBuffers(engine::RenderTarget(
        {m_optical_depth_textures[0], m_optical_depth_textures[1], m_optical_depth_textures[2]}, m_depth_texture));
    // The optical depth maps are cleared to zero instead of the white used for the depth map, so
    // texels without hair hold no depth.
    camera.setBackgroundColor(Color(0, 0, 0, 0));
    NotifyManager(m_shadow_camera, EHSNTBeforeRenderEffectiveTransmittanceOpticalDepthMap);
    camera.Render();
    NotifyManager(m_shadow_camera, EHSNTAfterRenderEffectiveTransmittanceOpticalDepthMap);

    // Must follow the second render, whose maps are its source, and comes before the tables are
    // published.
    GenerateTables();
    for (std::size_t k = 0; k < m_optical_depth_buffers.size(); ++k)
        engine::Shader::globals().SetBuffer(kBufferNames[k], m_optical_depth_buffers[k]);
}

// Runs the full set of passes for one map before going on to the next. At a width of 1024 that is
// 10 passes a map and 30 dispatches in all.
void HairSimEffectiveTransmittanceComputer::GenerateTables() {
    engine::ComputeShader& shader = *m_SAT_generate_shader;
    m_last_table_passes = TablePasses(m_depth_texture->width());
    for (std::size_t k = 0; k < m_optical_depth_textures.size(); ++k) {
        const Handle<RenderTexture> map = m_optical_depth_textures[k];
        shader.SetTexture(m_GenerateSAT_PSO, "g_SourceTextureFloat4", map);
        shader.SetBuffer(m_GenerateSAT_PSO, "g_TargetBufferFloat3", m_optical_depth_buffers[k]);
        shader.SetInt("g_SourceSize", map->width());
        for (int pass = 0; pass < m_last_table_passes; ++pass) {
            // The passes run in rising order, and the kernel learns from this index which doubling
            // it is at.
            shader.SetInt("g_PassIndex", pass);
            shader.Dispatch(m_GenerateSAT_PSO, map->width(), map->height());
        }
    }
}

} // namespace HairSim
