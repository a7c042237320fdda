// A frame of the render pipeline at 720 x 1280, feature by feature, around a figure the size of an avatar. The counter
// "frame/plain (processor)" compares it, turn by turn, with one unlit textured draw of that figure: the ratio of the
// medians of their turns in the processor time of the process, which holds the software driver's threads.

#include "bench/PlainCamera.h"
#include "bench/Stopwatch.h"
#include "engine/frame/Engine.h"
#include "engine/graphics/ComputeShader.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/ReflectionProbe.h"
#include "engine/graphics/Renderer.h"
#include "render/CustomLight.h"
#include "render/CustomLightEnvMapAssistor.h"
#include "render/CustomLightGIRuntimeLPVGenerator.h"
#include "render/CustomLightGIRuntimeOptimizationalProcessor.h"
#include "render/CustomLightGPassGenerator.h"
#include "render/CustomLightSSSRuntimeGenerator.h"
#include "render/CustomLightScreenAOGenerator.h"
#include "render/CustomLightScreenFakeReflectionGenerator.h"
#include "render/CustomLightScreenPassGenerator.h"
#include "render/CustomLightScreenShadowGenerator.h"
#include "render/CustomLightScreenSpaceReflectionGenerator.h"
#include "render/CustomLightScreenVolumeLightGenerator.h"
#include "render/CustomLightShadowMapGenerator.h"
#include "render/LightBeam.h"
#include "render/MainSceneRTCamera.h"
#include "render/OITManager.h"
#include "render/OutlineManager.h"
#include "render/PlatformRenderDriver.h"
#include "render/RenderLayers.h"
#include "render/SceneAudiencesDrawer.h"
#include "render/ScreenBackground.h"
#include "render/ScreenPostprocess.h"
#include "render/StudioFloor.h"
#include "render/VolumeTransparency.h"

#include <benchmark/benchmark.h>

namespace {

using engine::Camera, engine::Create, engine::Material, engine::Shader;

/// Turns of the frame and the plain draw, one after the other, for each level.
constexpr int kTurns = 15;

/// Each has all that comes before it.
enum Level {
    // The order carries meaning: the set-up code compares levels with >=, and kRegistered pairs
    // its names with these values by position. A new level needs its name at the same place in
    // that list.
    Unlit,
    Background,
    ThreeLights,
    Environment,
    Shadow,
    Hair,
    CloseUpShadow,
    Gamma,
    GPass,
    ScreenPass,
    ScreenAO,
    Scattering,
    Mirror,
    VolumeLight,
    BouncedLight,
    PrePass,
    ScreenSpaceReflection,
    Outline,
    VolumeShapes,
    Crowd
};

/// A lumpy ellipsoid of 4 rings^2 triangles.
Handle<Node> AddBlob(int rings, const Vec3& centre, const Vec3& radii, const char* shader,
                     Handle<engine::Texture> texture) {
    // One column more than the 2 * rings segments, because the last column repeats the first in
    // place but has uv.x = 1 instead of 0. With 90 rings that is 91 * 181 = 16,471 points and
    // 32,400 triangles.
    const int around = 2 * rings + 1;
    std::vector<Vec3> points;
    std::vector<Vec2> uvs;
    std::vector<std::int32_t> indices;
    for (int ring = 0; ring <= rings; ++ring) {
        for (int step = 0; step < around; ++step) {
            // Each point closes the cell between itself, the previous ring and the previous step,
            // so the first ring and the first column add no triangles.
            if (const int i = ring * around + step; ring > 0 && step > 0)
                indices.insert(indices.end(), {i, i - around, i - 1, i - 1, i - around, i - around - 1});
            const Vec2 uv = uvs.emplace_back(Vec2(step, ring) / Vec2(around - 1, rings));
            // Varies the width between 0.92 and 1.08. The sine round the body makes three whole
            // waves, so it is 0 at both uv.x = 0 and uv.x = 1 and the seam stays closed.
            const float lumps = 1 + 0.08f * std::sin(40 * uv.y) * std::sin(6 * engine::kPi * uv.x);
            // The pitch runs from 90 to -90 degrees, pole to pole, while the yaw makes one full
            // turn. The lumps leave the height alone, so the figure keeps its exact size from top
            // to bottom.
            points.push_back(engine::Euler(90 - 180 * uv.y, -360 * uv.x, 0) * engine::kForward * radii *
                             Vec3(lumps, 1, lumps));
        }
    }
    const auto mesh = Create<engine::Mesh>();
    mesh->setVertices(points);
    mesh->setUv(0, uvs);
    mesh->SetTriangles(indices);
    mesh->RecalculateNormals();

    const auto renderer = Node::Create()->AddComponent<engine::MeshRenderer>();
    renderer->node()->setPosition(centre);
    renderer->setSharedMesh(mesh);
    renderer->setSharedMaterial(Create<Material>(Shader::Find(shader)));
    renderer->sharedMaterial()->SetTexture("_MainTex", texture);
    return renderer->node();
}

// At 3.7 units away, 30 degrees span 2 * 3.7 * tan(15°), about 1.98 units, which leaves a small
// margin round a figure 1.72 high.
Handle<Camera> AddCamera(const char* name) {
    const auto camera = Node::Create(name)->AddComponent<Camera>();
    camera->node()->setPosition({0, 0.9f, -3.7f});
    camera->setFieldOfView(30);
    return camera;
}

template <class Pass>
Handle<Pass> AddPass(const Handle<Node>& root) {
    // Every pass gets a child node and a camera of its own, and the camera is already on the node
    // when the pass is added.
    const Handle<Node> node = Node::Create("Pass", root);
    node->AddComponent<Camera>();
    return node->AddComponent<Pass>();
}

void AddLighting(Level level) {
    const Handle<Node> root = Node::Create("CustomLightRoot");
    // The root stays inactive while it is filled, so that the lights and passes under it start
    // with their settings in place, not with the defaults they are created with.
    root->SetActive(false);
    root->AddComponent<CustomLightManager>();
    // The level is part of the loop's condition, so the levels below ThreeLights get no light at
    // all. The yaws are 30, -70 and -170 degrees, and only the first light has its shadow opened.
    for (int i = 0; i < 3 && level >= ThreeLights; ++i) {
        const auto light = Node::Create("Light", root)->AddComponent<CustomLightDirectional>();
        light->node()->setEulerAngles({35, 30 - 100 * i, 0});
        light->m_color = Color(0.5f);
        light->m_shadow_opened = i == 0;
        light->m_shadow_light_size = 0.008f;
    }
    if (level >= Environment) {
        const auto map = Create<engine::Cubemap>(64, engine::TextureFormat::RGBA32, true);
        // Trilinear filtering blends between the mip levels that the map was created with.
        map->setFilterMode(engine::FilterMode::Trilinear);
        root->AddComponent<engine::ReflectionProbe>()->setTexture(map);
        root->AddComponent<CustomLightEnvMapAssistor>()->envMapConfigs = {{".config", "{}"}};
    }
    if (level >= Shadow) {
        AddPass<CustomLightShadowMapGenerator>(root)->m_resolution = ESMR_512_512;
        AddPass<CustomLightScreenShadowGenerator>(root);
    }
    if (level >= CloseUpShadow) {
        // A second map with an id of its own, centred 1.55 up, at the head. It covers so small an
        // area that 256 texels a side still give fine detail there.
        const auto map = AddPass<CustomLightShadowMapGenerator>(root);
        map->m_shadow_map_id = 1;
        map->m_resolution = ESMR_256_256;
        map->m_camera_target_offset.y = 1.55f;
        map->m_camera_orthographic_size = 0.25f;
    }
    if (level >= GPass)
        AddPass<CustomLightGPassGenerator>(root);
    if (level >= ScreenPass) {
        // As the sample has it.
        const auto pass = AddPass<CustomLightScreenPassGenerator>(root);
        pass->m_select_AO_resolution = ESPR_Quarter;
        pass->m_AO_blur_filter_distance = 1.5f;
        pass->m_AO_radius_shadow = 0.03f;
        pass->m_AO_intensity_shadow = 0.5f;
        pass->m_AO_radius1 = 0.1f;
        pass->m_AO_intensity1 = 0.35f;
        pass->m_AO_radius2 = 0.25f;
        pass->m_AO_intensity2 = 0.12f;
        pass->m_select_VL_shadow_resolution = ESPR_Quarter;
        pass->m_select_VL_resolution = ESPR_Quarter;
        pass->m_VLShadowBlurIterations = 1;
        pass->m_VLDistance = 6;
        pass->m_VLIntensity = 3;
        pass->m_VLDensity = 0.08f;
        pass->m_VLScatterG = 0.2f;
    }
    if (level >= ScreenAO)
        AddPass<CustomLightScreenAOGenerator>(root)->m_SSAO_do = true;
    if (level >= Scattering)
        AddPass<CustomLightSSSRuntimeGenerator>(root);
    // This block comes before the mirror's although its level is later, so the order in which
    // passes are added under the root is not the order of the levels.
    if (level >= PrePass)
        AddPass<CustomLightGIRuntimeOptimizationalProcessor>(root);
    // The sample's settings.
    if (level >= Mirror) {
        const auto mirror = AddPass<CustomLightScreenFakeReflectionGenerator>(root);
        mirror->m_resolution = ESFRR_Quarter;
        mirror->m_mirror_reflection_max_distance = 0.3f;
        mirror->m_blur_mirror_reflection = true;
        mirror->m_white_background = false;
        // The floor is not under the root: it is active at once, and PipelineFrame has to keep it
        // out of the plain draw.
        const auto floor = Node::Create("StudioFloor")->AddComponent<StudioFloor>();
        floor->halfSize = 1.1f;
        floor->reflection = 0.2f;
    }
    if (level >= VolumeLight) {
        const auto volume = AddPass<CustomLightScreenVolumeLightGenerator>(root);
        volume->m_resolution = ESVLR_Half;
        volume->m_volume_light_distance_param = 1.5f;
        // The search must include inactive nodes, as the root is still switched off. front() needs
        // at least one light, which holds because every level from VolumeLight on also has the
        // three lights.
        const auto key = root->GetComponentsInChildren<CustomLight>(true).front();
        key->m_has_volume_light = true;
        const auto beam = Node::Create("LightBeam", root)->AddComponent<LightBeam>();
        beam->light = key;
        beam->through = {0.25f, 1.1f, 0.3f};
        beam->radius = 0.2f;
        beam->spread = 0.12f;
        beam->length = 5;
        beam->color = {0.1f, 0.1f, 0.1f, 1};
    }
    if (level >= BouncedLight) {
        const auto bounce = AddPass<CustomLightGIRuntimeLPVGenerator>(root);
        bounce->m_RSM_resolution_selected = EGIRSMR_256_256;
        bounce->m_LPV_resolution_selected = EGILPVR_32_32_32;
        bounce->m_LPV_propagation_times = 2;
        bounce->m_camera_orthographic_size = 1.05f;
        bounce->m_camera_distance = 2;
    }
    if (level >= ScreenSpaceReflection)
        AddPass<CustomLightScreenSpaceReflectionGenerator>(root);
    // Must stay last: whatever is added to the root after this starts at once, with its fields not
    // yet set.
    root->SetActive(true);
}

void AddHair(const Handle<engine::Texture>& texture) {
    // The manager gets its shaders before the first proxy is added.
    OITManager& manager = *OITManager::instance();
    manager.clearShader = engine::ComputeShader::Find("OITClear");
    manager.earlyDepthShader = Shader::Find("ZIZ/Base/OIT/EarlyDepth");
    manager.blendColorsShader = Shader::Find("ZIZ/Base/OIT/BlendColors");
    // Two shells, one inside the other, put several transparent surfaces behind the same pixel,
    // which is the case that order-independent blending has to sort out.
    for (const float radius : {0.14f, 0.16f})
        AddBlob(24, {0, 1.65f, 0}, Vec3(radius), "Corvanta/DefaultTransparent", texture)->AddComponent<OITProxy>();
}

/// The outline step runs only for a view that draws into a texture: from that level on the driver's camera has one.
void AddOutline(const Handle<Camera>& view, const Handle<Node>& root, Owned<engine::RenderTexture>& target) {
    // The texture goes into the caller's variable, which holds it until the benchmark function
    // returns, and has the size of the view so that the picture keeps its resolution.
    target = Create<engine::RenderTexture>(
        engine::RenderTextureDesc{.width = view->pixelWidth(), .height = view->pixelHeight(), .depthBits = 24});
    view->setTargetTexture(target);
    AddPass<OutlineManager>(root);
}

/// A sphere of haze round the head and a box of it round the legs, with the shapes' default curves.
void AddVolumeShapes() {
    // The controller is added between a shutdown and a new Initialize, so that the camera is
    // initialised with the controller already on its node.
    MainSceneRTCamera::Shutdown();
    MainSceneRTCamera::instance()->node()->AddComponent<VolumeTransparentController>();
    MainSceneRTCamera::Initialize();
    // The shape's value is not used, only its type, which decltype turns into the component to
    // add. The size is a full width, so 0.6 gives radii of 0.3.
    const auto place = [](const Vec3& centre, float size, auto shape) {
        const Handle<Node> node = AddBlob(16, centre, Vec3(size / 2), "Corvanta/VolumeShape", {});
        node->setLayer(VolumeTransparentController::kVolumeLayer);
        node->AddComponent<decltype(shape)>();
    };
    place({0, 1.6f, 0}, 0.6f, VolumeTransparentObjectSphere());
    place({0, 0.45f, 0}, 0.9f, VolumeTransparentObjectCube());
}

/// Two groups of 12 and 9 figures on cards of the figure's texture.
void AddCrowd(const Handle<engine::Texture>& texture) {
    const Handle<Node> node = Node::Create("Audience");
    // Switched off until the mesh, the material and both groups are set, so that the drawer does
    // not start with an empty list.
    node->SetActive(false);
    const auto crowd = node->AddComponent<SceneAudiencesDrawer>();
    crowd->m_mesh = SceneAudiencesDrawer::MakeFigureCard();
    crowd->m_material = Create<Material>(Shader::Find("Corvanta/AudienceFigure"));
    for (const int count : {12, 9})
        crowd->m_audience_group_configs.push_back({.m_audience_count = count,
                                                   .m_texture = texture,
                                                   .m_max_swing_amplitude = 5,
                                                   .m_min_swing_period = 2,
                                                   .m_max_swing_period = 4});
    node->SetActive(true);
}

// Builds the scene up to the given level, then times one pipeline frame and one plain draw of the
// figure in each iteration. Both happen in the same scene, so a slow spell of the machine tends to
// strike both and largely cancels out in the ratio.
void PipelineFrame(benchmark::State& state, Level level) {
    engine::Engine running({});
    const auto texture = Create<engine::Texture2D>(1024, 1024, engine::TextureFormat::RGBA32, true);
    texture->SetPixels(std::vector(std::size_t{1024} * 1024, Color(0.6f)));
    // A radius of 0.86 round a centre at 0.86 puts the feet at 0 and the top at 1.72, the heights
    // that the hair, skin and haze are placed by.
    const Handle<Node> figure = AddBlob(90, {0, 0.86f, 0}, {0.27f, 0.86f, 0.16f}, "Corvanta/DefaultShader", texture);

    // Made while the driver's camera is as AddCamera left it, before the Outline level gives that
    // camera a target texture.
    const Handle<Camera> plain = AddPlainCamera(*AddCamera("PlatformRenderDriver"));
    MainSceneRTCamera::Initialize();
    AddLighting(level);
    if (level >= Background)
        Node::Create()->AddComponent<ScreenBackground>()->node()->setLayer(1);
    if (level >= Hair)
        AddHair(texture);
    // The skin is a separate small head on the subsurface layer, inside the two shells of hair.
    if (level >= Scattering)
        AddBlob(24, {0, 1.6f, 0}, {0.09f, 0.12f, 0.1f}, "Corvanta/Avatar/Skin", texture)
            ->setLayer(RenderLayers::kSubsurface);
    // The component is there at every level. Below Gamma its exponent is 1, which leaves colours
    // as they are, so the step to Gamma changes the value and not the set of components.
    MainSceneRTCamera::instance()->node()->AddComponent<ScreenPostprocessGamma>()->gamma = level >= Gamma ? 1.2f : 1;
    Owned<engine::RenderTexture> viewTarget;
    if (level >= Outline)
        AddOutline(PlatformRenderDriver::instance()->peekMainCamera(), Node::FindInScene("CustomLightRoot"),
                   viewTarget);
    if (level >= VolumeShapes)
        AddVolumeShapes();
    if (level >= Crowd)
        AddCrowd(texture);

    // As the gallery lays them over its picture.
    const auto frame = [&] {
        running.Frame(1.0f / 60);
        if (level >= ScreenSpaceReflection)
            CustomLightScreenSpaceReflectionGenerator::LayOver(PlatformRenderDriver::instance()->externalFinalRT());
    };
    // A turn that compiles what the rest draws with, and starts the pieces that make their renderers then.
    DrawingSeconds(frame);
    // The yardstick draws the figure alone at every level, not the floor or the beam that share its layer.
    const std::vector<Handle<engine::Renderer>> scenery = SceneryBeside(*plain, figure);
    // The scenery is listed after the first frame, because a renderer made later would be missing
    // from the list and so be drawn, and paid for, in the yardstick.
    const auto yardstick = [&] { RenderWithout(*plain, scenery); };
    DrawingSeconds(yardstick);
    // Two tallies of the same turns, each with a single yardstick at index 0: one takes the
    // processor seconds, the y of each measurement, and the other the elapsed seconds, its x.
    TurnByTurn processor(1);
    TurnByTurn clock(1);
    for ([[maybe_unused]] const auto iteration : state) {
        const glm::dvec2 frameSeconds = DrawingSeconds(frame);
        const glm::dvec2 plainSeconds = DrawingSeconds(yardstick);
        // The benchmark's own time column shows the pipeline frame alone; without this call it
        // would have no time to report, as the levels are registered with manual time.
        state.SetIterationTime(frameSeconds.x);
        processor.AddRival(frameSeconds.y);
        processor.AddYardstick(0, plainSeconds.y);
        clock.AddRival(frameSeconds.x);
        clock.AddYardstick(0, plainSeconds.x);
    }
    // With medians of 12 ms for the frame and 4 ms for the plain draw, for example, this reads 3.
    state.counters["frame/plain (processor)"] = processor.MedianRatio(0);
    state.counters["frame/plain (processor, minima)"] = processor.MinimumRatio(0);
    state.counters["frame/plain"] = clock.MedianRatio(0);
    state.counters["plain ms (processor)"] = 1e3 * processor.YardstickMedian(0);
    // Counted after the loop, so that the counting is in none of the timed turns.
    state.counters["plain draws"] = static_cast<double>(DrawCallsOf(yardstick));
}

// The variable exists for its initialiser, which registers the levels before main runs.
const bool kRegistered = [] {
    int level = 0;
    for (const char* name : {"Unlit",
                             "+Background",
                             "+ThreeLights",
                             "+Environment",
                             "+Shadow",
                             "+Hair",
                             "+CloseUpShadow",
                             "+Gamma",
                             "+GPass",
                             "+ScreenPass",
                             "+ScreenAO",
                             "+Scattering",
                             "+Mirror",
                             "+VolumeLight",
                             "+BouncedLight",
                             "+PrePass",
                             "+ScreenSpaceReflection",
                             "+Outline",
                             "+VolumeShapes",
                             "+Crowd"}) {
        // level++ gives the first name 0, Unlit, and the twentieth 19, Crowd. The cast is
        // unchecked, so a name too many would register a run with a value beyond the last level.
        // The fixed count gives every level the same number of turns.
        benchmark::RegisterBenchmark(fmt::format("PipelineFrame/{}", name).c_str(), PipelineFrame,
                                     static_cast<Level>(level++))
            ->Iterations(kTurns)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
