/*
 * Sets up and tears down the studio in which one picture is taken. The constructor starts an
 * engine, then makes the camera and its target, the render driver, the lights with their shadow
 * steps, and the floor, each resting on what came before. A scene then adds its shapes and
 * effects, and Photograph runs the frames through Picture, encodes the result and writes it. The
 * destructor lets go of the target and the engine before it deletes the scratch folder that the
 * engine was given for its data.
 */
#include "engine/frame/Engine.h"
#include "engine/graphics/ComputeShader.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Screen.h"
#include "render/CustomLight.h"
#include "render/CustomLightManager.h"
#include "render/CustomLightScreenShadowGenerator.h"
#include "render/CustomLightShadowMapGenerator.h"
#include "render/MainSceneRTCamera.h"
#include "render/OITManager.h"
#include "render/PlatformRenderDriver.h"
#include "render/VolumeTransparency.h"
#include "tools/gallery/Gallery.h"

#include <fstream>
#include <random>

namespace Gallery {

namespace fs = std::filesystem;

namespace {

fs::path ScratchFolder() {
    std::random_device entropy;
    // The random number is padded to eight hex digits, so 0x1a2b gives effect-gallery-00001a2b.
    // Stages get separate folders unless two draws agree.
    const fs::path folder = fs::temp_directory_path() / fmt::format("effect-gallery-{:08x}", entropy());
    fs::create_directories(folder);
    return folder;
}

// Sets the fields after the component is added, so the root must be inactive at that time: the
// light then wakes with its values in place.
void AddLight(const Handle<Node>& root, const Vec3& angles, float level, bool shadow) {
    const auto light = Node::Create("Light", root)->AddComponent<CustomLightDirectional>();
    light->node()->setEulerAngles(angles);
    // The same level in red, green and blue gives a colourless light, and it may exceed 1, as the
    // key light's 1.1 does.
    light->m_color = Color(Vec3(level), 1);
    light->m_shadow_opened = shadow;
    light->m_shadow_light_size = 0.01f;
    light->m_shadow_strength = 0.75f;
}

} // namespace

Stage::Stage(const fs::path& package, glm::ivec2 size) : m_package(package), m_scratch(ScratchFolder()) {
    m_running = std::make_unique<engine::Engine>(
        engine::ApplicationInfo{.dataPath = package.string(), .persistentDataPath = m_scratch.string()},
        engine::DisplaySettings{.width = size.x, .height = size.y});
    m_camera = Node::Create("PlatformRenderDriver")->AddComponent<engine::Camera>();
    m_camera->setBackgroundColor({0.16f, 0.17f, 0.19f, 1});
    // The scene and the volume shapes.
    m_camera->setCullingMask(1 | 1 << VolumeTransparentController::kVolumeLayer);
    m_camera->setFieldOfView(35);
    m_camera->setNearClipPlane(0.05f);
    m_camera->setFarClipPlane(60);
    m_target = engine::Create<engine::RenderTexture>(
        engine::RenderTextureDesc{.width = size.x, .height = size.y, .depthBits = 24});
    m_camera->setTargetTexture(m_target);
    // Needs m_camera, which is set above. Scenes usually replace this view with their own.
    LookFrom({0, 1.2f, -3});
    PlatformRenderDriver::getInstance();
    MainSceneRTCamera::Initialize();

    const Handle<OITManager> transparency = OITManager::instance();
    transparency->clearShader = engine::ComputeShader::Find("OITClear");
    transparency->earlyDepthShader = engine::Shader::Find("ZIZ/Base/OIT/EarlyDepth");
    transparency->blendColorsShader = engine::Shader::Find("ZIZ/Base/OIT/BlendColors");

    m_lightRoot = Node::Create("CustomLightRoot");
    // Keeps the manager and the three lights asleep until all of them are set up; SetActive(true)
    // below wakes them together.
    m_lightRoot->SetActive(false);
    m_lightRoot->AddComponent<CustomLightManager>();
    AddLight(m_lightRoot, {50, 35, 0}, 1.1f, true);
    AddLight(m_lightRoot, {20, -120, 0}, 0.35f, false);
    AddLight(m_lightRoot, {-60, 0, 0}, 0.25f, false);
    m_lightRoot->SetActive(true);
    // From here on the root is active, so settings must go through the callback, which runs before
    // the component wakes.
    AddToLightRoot<CustomLightShadowMapGenerator>([](auto& map) {
        map.m_resolution = ESMR_1024_1024;
        map.m_camera_target_offset = Vec3(0, 0.4f, 0);
        map.m_camera_orthographic_size = 2;
        map.m_camera_distance = 3;
    });
    AddToLightRoot<CustomLightScreenShadowGenerator>();

    m_floor = test::Show(test::MakeQuad(), Lit({0.55f, 0.55f, 0.56f, 1}, 0.8f), Vec3(0), Vec3(8))->node();
    m_floor->setName("Floor");
    // The quad stands upright as made; a quarter turn about x lays it flat.
    m_floor->setLocalEulerAngles({90, 0, 0});
}

Stage::~Stage() {
    m_target = {};
    // The engine must end before the folder goes, since it holds its persistent data there.
    m_running.reset();
    std::error_code ignored;
    // The overload with an error code does not throw for a file that cannot be deleted, which
    // matters in a destructor.
    fs::remove_all(m_scratch, ignored);
}

void Stage::LookFrom(const Vec3& eye, const Vec3& target) const {
    m_camera->node()->setPosition(eye);
    m_camera->node()->LookAt(target);
}

engine::Image Stage::Picture(int frames) {
    for (int i = 0; i < frames; ++i)
        m_running->Frame(1.0f / 30);
    // Taken after the last frame, so a picture function sees what that frame left behind. With the
    // default of three frames, 0.1 s has been simulated.
    engine::Image picture = m_picture ? m_picture() : engine::Screen::ReadFrame();
    // The scene's clear leaves alpha as it likes; a picture file shows it.
    for (std::size_t alpha = 3; alpha < picture.rgba.size(); alpha += 4)
        picture.rgba[alpha] = 255;
    return picture;
}

void Stage::Photograph(const fs::path& file, int frames) {
    const std::vector<std::uint8_t> png = engine::EncodePng(Picture(frames));
    // A file that cannot be opened leaves the stream in a failed state, so the one check after the
    // write catches that case too.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), std::ssize(png));
    if (!out)
        throw std::runtime_error(fmt::format("cannot write {}", file.string()));
}

Handle<engine::Material> Lit(const Color& color, float roughness) {
    const Handle<engine::Material> material = test::MakeMaterial("Corvanta/DefaultShader");
    material->SetColor("_Color", color);
    material->SetFloat("_Roughness", roughness);
    return material;
}

} // namespace Gallery
