/*
 * Lights a grid of cells with light bounced off what the chosen light shines on. A camera placed
 * at the light draws colour, normal and depth maps; compute kernels inject their texels into a
 * buffer of cells, copy it to three textures and spread the light from cell to cell into three
 * more, which the lighting reads through globals. updateGenerator takes over the light,
 * DROneOffUpdate makes or frees the resources, and DROneOffRender draws twice, with OnRenderImage
 * running the kernels for the second draw. The work is limited to blocks of cells that are lit now
 * or were lit in the run before.
 */
#include "render/CustomLightGIRuntimeLPVGenerator.h"

#include "engine/graphics/ComputeBuffer.h"
#include "engine/graphics/ComputeShader.h"
#include "engine/graphics/Material.h"
#include "engine/scene/Node.h"
#include "render/CustomLight.h"
#include "render/CustomLightDefaultTextureProvider.h"
#include "render/CustomLightShadowMapGenerator.h"
#include "render/RenderSupport.h"

#include <limits>
#include <utility>
#include <vector>

using engine::Camera, engine::RenderTexture, engine::Shader;

/// Where the grid lies: its frame (from the near plane of the light camera, along its axes) and its size.
struct CustomLightGIRuntimeLPVGenerator::Grid {
    Mat4 gridToWorld{1};
    // In world units along the grid's own axes; z runs from the near to the far plane of the
    // camera.
    Vec3 size{1};
};

namespace {

constexpr const char* kKeyword = "_KEYWORD_CUSTOM_GI_LPV";
// Both draws and the search for boxes in LitBlocks go by this tag. Were they to differ, light
// could land in blocks that no kernel is run over.
constexpr const char* kCasterTag = "CustomRelpacementTagCastShadow";
// The stride of one cell in m_LPV_SHDatas, which the kernels' view of the buffer has to match. A
// grid of 16 a side takes 4096 x 48 = 196608 bytes.
constexpr int kCellBytes = 48;
/// The cells a side of the block that a thread group of the clearing, propagating and transferring kernels takes.
constexpr int kBlock = 4;
// In the order of m_LPV_textures: entries 0 to 2 are the injected light, 3 to 5 the propagated
// light.
constexpr std::array<const char*, 6> kTextureNames{"_CustomGIRuntimeLPVTextureSHR",  "_CustomGIRuntimeLPVTextureSHG",
                                                   "_CustomGIRuntimeLPVTextureSHB",  "_CustomGIRuntimeLPVTexturePSHR",
                                                   "_CustomGIRuntimeLPVTexturePSHG", "_CustomGIRuntimeLPVTexturePSHB"};
// The textures that the transfer and propagation kernels write, in the same order of channels as
// the groups of three above.
constexpr std::array<const char*, 3> kKernelTextureNames{"_LPVTextureR", "_LPVTextureG", "_LPVTextureB"};

// The value of the enumerator is used as a shift, so 1 gives 512. A value outside the range is
// logged and gets the small map.
int MapSize(EGIRSMResolution resolution) {
    if (resolution >= EGIRSMR_256_256 && resolution <= EGIRSMR_1024_1024)
        return 256 << resolution;
    Log::Error("CustomLight's RSM is opened, but resolution is bad, use 16*16 RT instead");
    return 16;
}

/// The blocks of a grid of `cells` a side.
glm::ivec3 BlockCount(const RenderTexture& grid) {
    // Rounds up so that a partly filled block counts: 16 cells give 4 blocks, 17 would give 5.
    return (glm::ivec3(grid.width(), grid.height(), grid.volumeDepth()) + kBlock - 1) / kBlock;
}

/// A thread group for each block of cells from `first` to `last`.
void DispatchOverCells(engine::ComputeShader& shader, int kernel, const glm::ivec3& first, const glm::ivec3& last) {
    // Both ends are block indices and both are included. From (2, 0, 0) to (3, 0, 0) makes 2 x 1 x
    // 1 groups.
    const glm::ivec3 count = last - first + 1;
    // An empty range reaches this point when nothing is lit and nothing was lit before, and it
    // must not be dispatched.
    if (glm::any(glm::lessThanEqual(count, glm::ivec3(0))))
        return;
    // The offsets are in cells although the range is in blocks: block 2 starts at cell 8.
    shader.SetInt("_LPVCellOffsetX", first.x * kBlock);
    shader.SetInt("_LPVCellOffsetY", first.y * kBlock);
    shader.SetInt("_LPVCellOffsetZ", first.z * kBlock);
    shader.Dispatch(kernel, count.x, count.y, count.z);
}

} // namespace

const SettingFields<CustomLightGIRuntimeLPVGenerator>& CustomLightGIRuntimeLPVGenerator::settingFields() {
    using Self = CustomLightGIRuntimeLPVGenerator;
    // Built on the first call and deliberately not destroyed, so the reference stays valid even
    // while other static objects are torn down.
    static const auto& kFields =
        *new SettingFields<Self>(SettingFields<Self>()
                                     .with("m_RSM_resolution_selected", &Self::m_RSM_resolution_selected)
                                     .with("m_RSM_bias_n_offset", &Self::m_RSM_bias_n_offset)
                                     .with("m_RSM_bias_d_offset", &Self::m_RSM_bias_d_offset)
                                     .with("m_LPV_resolution_selected", &Self::m_LPV_resolution_selected)
                                     .with("m_LPV_propagation_times", &Self::m_LPV_propagation_times)
                                     .with("m_camera_use_light_fov", &Self::m_camera_use_light_fov)
                                     .with("m_camera_fov", &Self::m_camera_fov)
                                     .with("m_camera_orthographic_size", &Self::m_camera_orthographic_size)
                                     .with("m_camera_use_light_clip_plane", &Self::m_camera_use_light_clip_plane)
                                     .with("m_camera_near_plane", &Self::m_camera_near_plane)
                                     .with("m_camera_far_plane", &Self::m_camera_far_plane)
                                     .with("m_camera_target_type", &Self::m_camera_target_type)
                                     .with("m_camera_target_offset", &Self::m_camera_target_offset)
                                     .with("m_camera_distance", &Self::m_camera_distance));
    return kFields;
}

void CustomLightGIRuntimeLPVGenerator::calculateLPVGridCount(EGILPVResolution resolution, int& width, int& height,
                                                             int& volumeDepth) {
    // Any value but the two tested below is logged and gets this side.
    int side = 16;
    if (resolution == EGILPVR_32_32_32)
        side = 32;
    else if (resolution == EGILPVR_64_64_64)
        side = 64;
    else
        Log::Error("CustomLight's LPV is opened, but resolution is bad, use 16*16*16 RT instead");
    width = height = volumeDepth = side;
}

// For an up of unit length this is forward without its part along up: forward (0, -0.6, 0.8) and
// up (0, 1, 0) give (0, 0, 0.8). The result is not normalised, and it is zero when the two are
// parallel.
Vec3 CustomLightGIRuntimeLPVGenerator::calculateObscuredPlaneNormal(const Vec3& forward, const Vec3& up) {
    return glm::cross(glm::cross(up, forward), up);
}

// Gives the kernel and the number of texels of a cell that one dispatch of it takes; the caller
// repeats the dispatch until the cell's texels are used up. With 256 texels a cell that is 8
// dispatches of 32, with 1024 it is 16 of 64.
std::pair<const char*, int> CustomLightGIRuntimeLPVGenerator::InjectionKernel(int texelsPerCell) {
    switch (texelsPerCell) {
    case 1: return {"LPVInjection_1_1", 1};
    case 4: return {"LPVInjection_4_1", 4};
    case 16: return {"LPVInjection_16_1", 16};
    case 64:
    case 256: return {"LPVInjection_32_1", 32};
    default: return {"LPVInjection_64_1", 64};
    }
}

Handle<Node> CustomLightGIRuntimeLPVGenerator::getCameraTarget() const {
    // The one shadow centre steers every light camera.
    if (const Handle<Node>& centre = CustomLightShadowMapGenerator::manualShadowCenter())
        return centre;
    // The target type crosses over by its number, so the values of the two enumerations have to
    // correspond.
    return CustomLightShadowMapGenerator::CameraTargetUnder(
        m_camera_target_root, static_cast<CustomLightShadowMapGenerator::EShadowMapTargetType>(m_camera_target_type));
}

void CustomLightGIRuntimeLPVGenerator::CreateMaterials() {
    m_GIRuntime_shader = engine::ComputeShader::Find("NewMaterials/Shaders/ShaderCustomGIRuntimeLPVComputing");
    // Without the shader the kernel indices are not set; OnRenderImage then returns early and the
    // keyword stays off. The injection kernels are not looked up here because their choice depends
    // on the sizes of map and grid.
    if (m_GIRuntime_shader) {
        m_GIRuntime_kernel_LPVClear = m_GIRuntime_shader->FindKernel("LPVClear");
        m_GIRuntime_kernel_LPVPropagation = m_GIRuntime_shader->FindKernel("LPVPropagation");
        m_GIRuntime_kernel_LPVDataTransfer = m_GIRuntime_shader->FindKernel("LPVDataTransfer");
    }
    m_material_RSM_generator = engine::Create<engine::Material>(Shader::Find("vaneth/Global/RSMGenerator"));
    m_material_RSM_generator_clip = engine::Create<engine::Material>(Shader::Find("vaneth/Global/RSMGeneratorClip"));
}

void CustomLightGIRuntimeLPVGenerator::OnDisable() {
    CustomLightPass::OnDisable();
    // The globals outlast this component, so the lighting has to be told to stop using the grid.
    PublishNeutral();
}

void CustomLightGIRuntimeLPVGenerator::OnDestroy() {
    // The globals are pointed at the neutral textures before the grid's own are released.
    PublishNeutral();
    ReleaseAll();
    m_material_RSM_generator.Reset();
    m_material_RSM_generator_clip.Reset();
}

void CustomLightGIRuntimeLPVGenerator::updateGenerator(const LightingFrame& frame) {
    if (!peekCamera())
        return;
    CustomLightPass::updateGenerator(frame);
    // A null light is passed on too: it makes DROneOffUpdate free the maps and the grid.
    m_RSM_light = frame.chosenLight;
}

// Leaves the materials alone, so a light that comes back needs only new textures and a new buffer.
// DROneOffUpdate recognises the empty handles and makes them.
void CustomLightGIRuntimeLPVGenerator::ReleaseAll() {
    m_RSM_texture_color.Reset();
    m_RSM_texture_normal.Reset();
    m_RSM_texture_depth.Reset();
    m_LPV_SHDatas.Reset();
    for (Owned<RenderTexture>& texture : m_LPV_textures)
        texture.Reset();
    for (Owned<RenderTexture>& texture : m_LPV_step_textures)
        texture.Reset();
}

void CustomLightGIRuntimeLPVGenerator::PublishNeutral() {
    engine::ShaderState& globals = Shader::globals();
    globals.SetKeyword(kKeyword, false);
    for (const char* name : kTextureNames)
        globals.SetTexture(name, CustomLightDefaultTextureProvider::take3DRGBAFloatZero());
    globals.SetMatrix("_CustomGIRuntimeLPVWorld2Grid", Mat4(1));
    globals.SetMatrix("_CustomGIRuntimeLPVGrid2World", Mat4(1));
    for (const char* axis : {"X", "Y", "Z"}) {
        // Sizes and counts are 1 rather than 0, so that a division by them stays defined.
        globals.SetFloat(fmt::format("_CustomGIRuntimeLPVGridSize{}", axis), 1);
        globals.SetInt(fmt::format("_CustomGIRuntimeLPVGridNumber{}", axis), 1);
    }
    globals.SetVector("_CustomGIRuntimeRSMLightPosition", Vec4(0));
    globals.SetFloat("_CustomGIRuntimeRSMBiasLight", 0);
    globals.SetFloat("_CustomGIRuntimeRSMBiasNormal", 0);
}

void CustomLightGIRuntimeLPVGenerator::DROneOffUpdate(const DRRenderParams& /*params*/) {
    if (!m_RSM_light) {
        // The stored resolutions do not decide what happens when a light returns; the released
        // textures alone force everything to be made again.
        m_RSM_resolution = EGIRSMR_256_256;
        m_LPV_resolution = m_LPV_resolution_selected;
        if (peekCamera()) {
            // The camera lets go of its target before the textures are released.
            peekCamera()->setTargetTexture({});
            node()->setPosition(Vec3(0));
            node()->setRotation(engine::kNoRotation);
            node()->setLocalScale(Vec3(1));
        }
        ReleaseAll();
        PublishNeutral();
        return;
    }
    const int side = MapSize(m_RSM_resolution_selected);
    // The three maps are targets of the same draw and share one size, so if one is missing or the
    // size has changed, all are made again.
    if (m_RSM_resolution != m_RSM_resolution_selected || !m_RSM_texture_normal || !m_RSM_texture_depth ||
        !m_RSM_texture_color || m_RSM_texture_color->width() != side) {
        m_RSM_resolution = m_RSM_resolution_selected;
        m_RSM_texture_color.Reset();
        m_RSM_texture_normal.Reset();
        m_RSM_texture_depth.Reset();
        // The description is altered between the creations, so their order matters. The normal map
        // has no depth buffer, the colour map gets the 24 bits that serve all three targets, and
        // the last map goes back to none and takes floats. Point filtering keeps texels of
        // neighbouring surfaces from being blended.
        engine::RenderTextureDesc desc{.width = side, .height = side, .filterMode = engine::FilterMode::Point};
        m_RSM_texture_normal = engine::Create<RenderTexture>(desc);
        desc.depthBits = 24;
        m_RSM_texture_color = engine::Create<RenderTexture>(desc);
        desc.depthBits = 0;
        desc.format = engine::TextureFormat::RGBAFloat;
        m_RSM_texture_depth = engine::Create<RenderTexture>(desc);
    }

    int width = 0, height = 0, depth = 0;
    calculateLPVGridCount(m_LPV_resolution_selected, width, height, depth);
    const auto made = [](const auto& texture) { return bool(texture); };
    // Measuring one texture is enough, since the grid's textures are made from one description.
    const bool keep = m_LPV_resolution == m_LPV_resolution_selected && m_LPV_SHDatas &&
                      std::ranges::all_of(m_LPV_textures, made) && std::ranges::all_of(m_LPV_step_textures, made) &&
                      m_LPV_textures[3]->width() == width && m_LPV_textures[3]->height() == height &&
                      m_LPV_textures[3]->volumeDepth() == depth;
    if (keep)
        return;
    m_LPV_resolution = m_LPV_resolution_selected;
    // What new textures hold is unknown until each cell is written once.
    m_last_lit_blocks = {glm::ivec3(0), (glm::ivec3(width, height, depth) + kBlock - 1) / kBlock - 1};
    // The old buffer goes before the new one is made, so the two do not take up memory together.
    // At 64 cells a side it has 262144 cells, or 12582912 bytes.
    m_LPV_SHDatas.Reset();
    m_LPV_SHDatas = engine::Create<engine::ComputeBuffer>(width * height * depth, kCellBytes);
    const engine::RenderTextureDesc cells{.width = width,
                                          .height = height,
                                          .format = engine::TextureFormat::RGBAFloat,
                                          .filterMode = engine::FilterMode::Bilinear,
                                          .volumeDepth = depth};
    for (Owned<RenderTexture>& texture : m_LPV_textures) {
        texture.Reset();
        texture = engine::Create<RenderTexture>(cells);
    }
    for (Owned<RenderTexture>& texture : m_LPV_step_textures) {
        texture.Reset();
        texture = engine::Create<RenderTexture>(cells);
    }
}

// Must run before CurrentGrid and LitBlocks, which read the position and lens set here.
void CustomLightGIRuntimeLPVGenerator::PlaceCamera(Camera& camera, const Vec3& aimPoint) const {
    const Node& light = *m_RSM_light->node();
    const CustomLightShadowData& shadow = m_RSM_light->peekLightShadowData();
    camera.setNearClipPlane(m_camera_use_light_clip_plane ? shadow.m_shadow_near_clip : m_camera_near_plane);
    camera.setFarClipPlane(m_camera_use_light_clip_plane ? shadow.m_shadow_far_clip : m_camera_far_plane);
    camera.setOrthographic(shadow.m_shadow_ortho);
    if (shadow.m_shadow_ortho) {
        camera.setOrthographicSize(m_camera_orthographic_size);
        // An orthographic light has no place of its own that matters, so the camera backs away
        // from the aimed point against the light: aiming at the origin with forward (0, -1, 0) and
        // a distance of 10 puts it at (0, 10, 0). In the other case the aim point plays no part.
        node()->setPosition(aimPoint + m_camera_target_offset - light.forward() * m_camera_distance);
    } else {
        camera.setFieldOfView(m_camera_use_light_fov ? shadow.m_shadow_fov : m_camera_fov);
        node()->setPosition(light.position());
    }
    node()->setRotation(light.rotation());
    node()->setLocalScale(light.localScale());
}

// Finds the blocks that the light can reach in this run. The corners of the casters' boxes are
// projected into cell coordinates, their extent is widened by the distance light can travel,
// clipped to the grid and rounded out to blocks. The result is empty when there are no casters or
// when their extent lies outside the grid.
auto CustomLightGIRuntimeLPVGenerator::LitBlocks() const -> Blocks {
    const Camera& camera = *peekCamera();
    const RenderTexture& grid = *m_LPV_textures[3];
    const Vec3 cells(grid.width(), grid.height(), grid.volumeDepth());
    const Blocks all{glm::ivec3(0), BlockCount(grid) - 1};
    // Uses the camera's own mask, which therefore has to be set before this is called.
    const std::vector<engine::Bounds> boxes =
        RenderSupport::TaggedBounds(static_cast<unsigned>(camera.cullingMask()), kCasterTag);
    if (boxes.empty())
        return {};
    const Grid place = CurrentGrid();
    const Mat4 toGrid = glm::inverse(place.gridToWorld);
    const Vec2 texels(m_RSM_texture_color->width(), m_RSM_texture_color->height());
    // The limits start inside out, so the first corner replaces both.
    Vec3 low(std::numeric_limits<float>::max());
    Vec3 high(std::numeric_limits<float>::lowest());
    for (const engine::Bounds& box : boxes) {
        for (int corner = 0; corner < 8; ++corner) {
            // The three low bits of the number choose the sides: corner 5 is binary 101 and gives
            // (1, -1, 1).
            const Vec3 sign(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1);
            const Vec3 point = box.center + sign * box.extents;
            // The column is that of the light view's texel, the cell along it that of the distance from its near plane.
            const Vec3 onMap = camera.WorldToScreenPoint(point);
            // In front of the near plane a perspective projection no longer gives a usable bound,
            // so the whole grid is taken.
            if (!camera.orthographic() && onMap.z < camera.nearClipPlane())
                return all;
            // Texel 256 of 512 falls at cell 16 of 32 across; a distance of 5 in a grid 20 deep
            // falls at cell 8 of 32 along the view.
            const Vec3 cell(Vec2(onMap) / texels * Vec2(cells), (toGrid * Vec4(point, 1)).z / place.size.z * cells.z);
            low = glm::min(low, cell);
            high = glm::max(high, cell);
        }
    }
    // Light lands off its surface by the biases, along the column, and each step carries it a cell further; a cell's
    // more for the rounding.
    const auto spread = static_cast<float>(std::max(m_LPV_propagation_times, 0) + 1);
    // The biases are counted in cells here. With 4 steps and biases of 0.5 and 1 the margin is 5
    // cells across and 6.5 along the column.
    const Vec3 margin(spread, spread, spread + std::abs(m_RSM_bias_n_offset) + std::abs(m_RSM_bias_d_offset));
    // With a margin of 5, an extent from 10.3 to 20.6 becomes cells 5 to 25 and then blocks 1 to
    // 6, which cover cells 4 to 27.
    const glm::ivec3 first = glm::max(glm::ivec3(glm::floor(low - margin)), glm::ivec3(0));
    const glm::ivec3 last = glm::min(glm::ivec3(glm::floor(high + margin)), glm::ivec3(cells) - 1);
    // An extent beyond either side of the grid ends up reversed by the clamping, for instance with
    // a last cell below 0.
    if (glm::any(glm::lessThan(last, first)))
        return {};
    return {first / kBlock, last / kBlock};
}

// Derives the grid from the camera as it stands, so calls made without moving the camera in
// between agree with each other.
auto CustomLightGIRuntimeLPVGenerator::CurrentGrid() const -> Grid {
    const Camera& camera = *peekCamera();
    const Node& place = *camera.node();
    const float near = camera.nearClipPlane();
    Grid grid;
    // The origin is the middle of the near plane: x and y run to both sides of it, z starts at 0
    // there. The node's scale is left out, which keeps grid lengths in world units.
    grid.gridToWorld =
        glm::translate(Mat4(1), place.position() + place.forward() * near) * glm::mat4_cast(place.rotation());
    // An orthographic size is half a height, hence the doubling: size 10 with planes at 0.3 and
    // 50.3 gives 20 x 20 x 50.
    grid.size =
        Vec3(2 * m_camera_orthographic_size, 2 * m_camera_orthographic_size, std::abs(camera.farClipPlane() - near));
    return grid;
}

void CustomLightGIRuntimeLPVGenerator::DROneOffRender(const DRRenderParams& params) {
    Camera& camera = Require(peekCamera(), "A lighting pass's camera");
    // The first draw starts from zeros, so texels that no caster covers carry no colour.
    camera.setClearFlags(engine::CameraClearFlags::SolidColor);
    camera.setBackgroundColor({0, 0, 0, 0});
    camera.setCullingMask(params.getCameraCullingMask());
    camera.setDepth(0);

    const Handle<Node> target = getCameraTarget();
    // Without a target the camera aims at the world's origin.
    PlaceCamera(camera, target ? target->position() : Vec3(0));

    engine::ShaderState& globals = Shader::globals();
    // Nothing reads the grid while it is being made.
    globals.SetKeyword(kKeyword, false);
    for (std::size_t i = 0; i < kTextureNames.size(); ++i)
        globals.SetTexture(kTextureNames[i], m_LPV_textures[i]);
    const Grid grid = CurrentGrid();
    globals.SetMatrix("_CustomGIRuntimeLPVWorld2Grid", glm::inverse(grid.gridToWorld));
    globals.SetMatrix("_CustomGIRuntimeLPVGrid2World", grid.gridToWorld);
    // Stands for the other grid textures as well, as they have the same size.
    const RenderTexture& propagated = *m_LPV_textures[3];
    const std::array<int, 3> counts{propagated.width(), propagated.height(), propagated.volumeDepth()};
    const std::array<const char*, 3> axes{"X", "Y", "Z"};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        globals.SetFloat(fmt::format("_CustomGIRuntimeLPVGridSize{}", axes[axis]), grid.size[axis]);
        globals.SetInt(fmt::format("_CustomGIRuntimeLPVGridNumber{}", axes[axis]), counts[axis]);
    }
    globals.SetVector("_CustomGIRuntimeRSMLightPosition", m_RSM_light->peekLightData().m_position);
    globals.SetFloat("_CustomGIRuntimeRSMBiasLight", m_RSM_bias_d_offset);
    globals.SetFloat("_CustomGIRuntimeRSMBiasNormal", m_RSM_bias_n_offset);

    // The colour map is named twice: as the first target and as the owner of the depth buffer.
    camera.SetTargetBuffers(
        engine::RenderTarget({m_RSM_texture_color, m_RSM_texture_normal, m_RSM_texture_depth}, m_RSM_texture_color));
    constexpr const char* kTag = kCasterTag;
    // Another number of steps can bring textures into play that were not written before. One step
    // writes straight to the published set and leaves the step textures untouched, while two steps
    // read them, neighbours included. Running over the whole grid once fills them.
    if (std::exchange(m_run_propagation_times, m_LPV_propagation_times) != m_LPV_propagation_times)
        m_last_lit_blocks = {glm::ivec3(0), BlockCount(*m_LPV_textures[3]) - 1};
    m_lit_blocks = LitBlocks();
    // The cells that held light last frame and hold none now are emptied too.
    m_run_blocks = m_lit_blocks;
    // The union is a single box: lit blocks 2 to 3 now and 5 to 6 before make a run over 2 to 6.
    if (m_run_blocks.empty())
        m_run_blocks = m_last_lit_blocks;
    else if (!m_last_lit_blocks.empty())
        m_run_blocks = {glm::min(m_lit_blocks.first, m_last_lit_blocks.first),
                        glm::max(m_lit_blocks.last, m_last_lit_blocks.last)};
    // The lit range is kept, not the range that is run; keeping the latter would let the union
    // grow and not shrink again.
    m_last_lit_blocks = m_lit_blocks;
    // Keeps OnRenderImage from starting the kernels on the first draw, when the maps are only half
    // done.
    m_RSM_camera_last_step = false;
    camera.SetReplacementShader(m_material_RSM_generator->shader(), kTag);
    CustomLightManager::sendEventCameraRenderNotify(peekCamera(), ECRNTBeforeRenderRSM, kTag,
                                                    m_material_RSM_generator->GetTag(kTag), false);
    camera.Render();
    CustomLightManager::sendEventCameraRenderNotify(peekCamera(), ECRNTAfterRenderRSM);

    // The second draw adds to the first, so neither its colours nor its depth may be cleared; the
    // shared depth lets the nearest surface of both draws win.
    camera.setClearFlags(engine::CameraClearFlags::Nothing);
    camera.SetReplacementShader(m_material_RSM_generator_clip->shader(), kTag);
    CustomLightManager::sendEventCameraRenderNotify(peekCamera(), ECRNTBeforeRenderRSM, kTag,
                                                    m_material_RSM_generator_clip->GetTag(kTag), true);
    // Raised for this one draw, after which the maps are complete and the kernels may read them.
    m_RSM_camera_last_step = true;
    camera.Render();
    m_RSM_camera_last_step = false;
    CustomLightManager::sendEventCameraRenderNotify(peekCamera(), ECRNTAfterRenderRSM);
    camera.ResetReplacementShader();
    // Without its kernels the grid is never filled, and the lighting would read whatever the textures hold.
    globals.SetKeyword(kKeyword, bool(m_GIRuntime_shader));
}

void CustomLightGIRuntimeLPVGenerator::OnRenderImage(Handle<RenderTexture> /*source*/,
                                                     Handle<RenderTexture> /*destination*/) {
    // The images passed in are not used; the callback serves as the moment at which the maps have
    // been drawn.
    if (!m_RSM_camera_last_step || !m_GIRuntime_shader)
        return;
    // The order is fixed: the kernels need the sizes and matrices first, and propagation reads
    // what injection has written.
    initProperties();
    LPVInjection();
    LPVPropagation();
}

void CustomLightGIRuntimeLPVGenerator::initProperties() {
    engine::ComputeShader& shader = *m_GIRuntime_shader;
    shader.SetInt("_RSMWidth", m_RSM_texture_color->width());
    shader.SetInt("_RSMHeight", m_RSM_texture_color->height());
    const CustomLightData& light = m_RSM_light->peekLightData();
    shader.SetVector("_RSMLightPosition", light.m_position);
    shader.SetColor("_RSMLightColor", light.m_color_outer);
    shader.SetFloat("_RSMLightIntensity", light.m_Intensity);
    shader.SetFloat("_CustomGIRuntimeRSMBiasNormal", m_RSM_bias_n_offset);
    shader.SetFloat("_CustomGIRuntimeRSMBiasLight", m_RSM_bias_d_offset);
    // The same grid that DROneOffRender published, provided that the camera has not been moved
    // since; the shaders look light up in the cells where the kernels put it only if the two
    // agree.
    const Grid grid = CurrentGrid();
    shader.SetMatrix("_LPVWorld2Grid", glm::inverse(grid.gridToWorld));
    shader.SetMatrix("_LPVGrid2World", grid.gridToWorld);
    shader.SetFloat("_LPVGridSizeX", grid.size.x);
    shader.SetFloat("_LPVGridSizeY", grid.size.y);
    shader.SetFloat("_LPVGridSizeZ", grid.size.z);
    const RenderTexture& injected = *m_LPV_textures[0];
    shader.SetInt("_LPVGridNumberX", injected.width());
    shader.SetInt("_LPVGridNumberY", injected.height());
    shader.SetInt("_LPVGridNumberZ", injected.volumeDepth());
}

// Empties the cells of this run, gathers the light of the maps in the buffer and copies the buffer
// to the first three textures.
void CustomLightGIRuntimeLPVGenerator::LPVInjection() {
    engine::ComputeShader& shader = *m_GIRuntime_shader;
    const RenderTexture& injected = *m_LPV_textures[0];
    const int w = injected.width(), h = injected.height();
    shader.SetBuffer(m_GIRuntime_kernel_LPVClear, "_LPVSHDatas", m_LPV_SHDatas);
    // Clearing covers the blocks lit in the run before as well, so that light which has gone does
    // not stay in the buffer.
    DispatchOverCells(shader, m_GIRuntime_kernel_LPVClear, m_run_blocks.first, m_run_blocks.last);

    // Texels of the map to one cell: a map of 512 over 32 cells gives 16 each way and a count of
    // 256.
    const int rx = m_RSM_texture_color->width() / w;
    const int ry = m_RSM_texture_color->height() / h;
    const int count = rx * ry;
    const auto [name, block] = InjectionKernel(count);
    // Keeps the chosen kernel's name and counts the turns of the loop below.
    m_last_injection = {name, 0};
    // If the kernel is not found nothing is injected, and the copy below passes on cleared cells.
    if (const int kernel = shader.FindKernel(name); kernel != -1) {
        shader.SetInt("_RSM_LPVx_Ratio", rx);
        shader.SetInt("_RSM_LPVy_Ratio", ry);
        shader.SetTexture(kernel, "_RSMColorTexture", m_RSM_texture_color);
        shader.SetTexture(kernel, "_RSMNormalTexture", m_RSM_texture_normal);
        shader.SetTexture(kernel, "_RSMDepthTexture", m_RSM_texture_depth);
        shader.SetBuffer(kernel, "_LPVSHDatas", m_LPV_SHDatas);
        // Only the columns of cells over which the light's view drew anything have light to inject.
        const glm::ivec2 first = glm::ivec2(m_lit_blocks.first) * kBlock;
        // From the last block to its last cell, clipped to the grid: block 7 gives 7 x 4 + 3 = 31.
        // Unlike in DispatchOverCells, the groups below are counted in cells, one for each column.
        const glm::ivec2 last = glm::min(glm::ivec2(m_lit_blocks.last) * kBlock + kBlock - 1, glm::ivec2(w, h) - 1);
        shader.SetInt("_LPVCellOffsetX", first.x);
        shader.SetInt("_LPVCellOffsetY", first.y);
        for (int i = 0; i < count / block; ++i) {
            // Tells the kernel which share of each cell's texels it is to take: 256 texels at 32 a
            // turn make turns 0 to 7.
            shader.SetInt("_LPVInjectTimes", i);
            // With no lit block the range worked out above has no meaning.
            if (!m_lit_blocks.empty())
                shader.Dispatch(kernel, last.x - first.x + 1, last.y - first.y + 1, 1);
            ++m_last_injection.dispatches;
        }
    }
    shader.SetBuffer(m_GIRuntime_kernel_LPVDataTransfer, "_LPVSHDatas", m_LPV_SHDatas);
    for (std::size_t i = 0; i < 3; ++i)
        shader.SetTexture(m_GIRuntime_kernel_LPVDataTransfer, kKernelTextureNames[i], m_LPV_textures[i]);
    // Runs over the cleared blocks too, so that cells gone dark are overwritten in the textures.
    DispatchOverCells(shader, m_GIRuntime_kernel_LPVDataTransfer, m_run_blocks.first, m_run_blocks.last);
}

void CustomLightGIRuntimeLPVGenerator::LPVPropagation() {
    engine::ComputeShader& shader = *m_GIRuntime_shader;
    // Without steps the injected light is copied unchanged to the published textures, which would
    // otherwise keep what an earlier run left there.
    if (m_LPV_propagation_times <= 0) {
        // The buffer still holds the injected light.
        shader.SetBuffer(m_GIRuntime_kernel_LPVDataTransfer, "_LPVSHDatas", m_LPV_SHDatas);
        for (std::size_t i = 0; i < 3; ++i)
            shader.SetTexture(m_GIRuntime_kernel_LPVDataTransfer, kKernelTextureNames[i], m_LPV_textures[3 + i]);
        DispatchOverCells(shader, m_GIRuntime_kernel_LPVDataTransfer, m_run_blocks.first, m_run_blocks.last);
        return;
    }
    const int kernel = m_GIRuntime_kernel_LPVPropagation;
    constexpr std::array<const char*, 3> kInjected{"_LPVInjectedR", "_LPVInjectedG", "_LPVInjectedB"};
    constexpr std::array<const char*, 3> kSource{"_LPVSourceR", "_LPVSourceG", "_LPVSourceB"};
    // The injected light stays bound for the whole loop, while source and output change with each
    // step.
    for (std::size_t i = 0; i < 3; ++i)
        shader.SetTexture(kernel, kInjected[i], m_LPV_textures[i]);
    // Each step reads the one before and writes the other set, so that the last lands in the published textures.
    const auto published = [&](std::size_t i) { return Handle<RenderTexture>(m_LPV_textures[3 + i]); };
    const auto step = [&](std::size_t i) { return Handle<RenderTexture>(m_LPV_step_textures[i]); };
    for (int done = 0; done < m_LPV_propagation_times; ++done) {
        // Counts back from the end so that the last step has a remainder of 1. Three steps write
        // published, step, published; four write step, published, step, published.
        const bool intoPublished = (m_LPV_propagation_times - done) % 2 == 1;
        for (std::size_t i = 0; i < 3; ++i) {
            // The first step reads the injected light, and later ones the set that the step before
            // has just written. Source and output are thus different textures in each step.
            const Handle<RenderTexture> source =
                done == 0 ? Handle<RenderTexture>(m_LPV_textures[i]) : (intoPublished ? step(i) : published(i));
            shader.SetTexture(kernel, kSource[i], source);
            shader.SetTexture(kernel, kKernelTextureNames[i], intoPublished ? published(i) : step(i));
        }
        // Each step covers the same blocks: the margin in LitBlocks already allows for the full
        // number of steps.
        DispatchOverCells(shader, kernel, m_run_blocks.first, m_run_blocks.last);
    }
}
