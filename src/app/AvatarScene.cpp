/*
 * Builds the scene from a JSON settings file in the package and can later turn on strand hair in
 * it. Assemble adds the GameInit component, then cameras, lights with their shadow generators and
 * environment, the backdrop and the floor. The helpers read required settings with at(), whose
 * exception Assemble turns into a FormatError that names the file. ShowStrands works on the
 * running scene: it creates the strand materials, sets the avatar's hair up again and, if asked,
 * aims the transmittance computer at the head.
 */
#include "app/AvatarScene.h"

#include "app/GameInit.h"
#include "app/SceneEffects.h"
#include "avatar/AvatarEx.h"
#include "avatar/strand/HairSimData.h"
#include "avatar/strand/HairSimEffectiveTransmittanceComputer.h"
#include "avatar/strand/HairSimManager.h"
#include "avatar/strand/HairSimObject.h"
#include "core/Json.h"
#include "document/entities/AvatarStrandHairDataEntity.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/ReflectionProbe.h"
#include "engine/graphics/Texture.h"
#include "engine/platform/Resources.h"
#include "engine/scene/Node.h"
#include "hair/HairSimCollisionAsset.h"
#include "render/CustomLight.h"
#include "render/CustomLightEnvMapAssistor.h"
#include "render/CustomLightManager.h"
#include "render/CustomLightScreenShadowGenerator.h"
#include "render/CustomLightShadowMapGenerator.h"
#include "render/MainSceneRTCamera.h"
#include "render/PlatformRenderDriver.h"
#include "render/RenderLayers.h"
#include "render/ScreenBackground.h"
#include "render/ScreenPostprocess.h"
#include "render/StudioFloor.h"
#include "states/camera/CameraAnimationAdjuster.h"
#include "wardrobe/ECAvatarManager.h"

#include <nlohmann/json.hpp>

#include <bit>
#include <utility>

namespace AvatarScene {

namespace {

/// The layers that a camera of their own draws, or none.
constexpr int kLayersDrawnElsewhere = [] {
    using namespace RenderLayers;
    return Mask(kHighlight) | Mask(kGlowScene) | Mask(kGlowAndBloom) | Mask(kMainInterface) | Mask(kWorldOverlay) |
           Mask(kHiddenInterface);
}();

constexpr int kCubeFaceCount = 6;
constexpr int kBackdropSize = 64;
constexpr unsigned kSmallestShadowMap = 128;

// A list of fewer than three numbers throws; entries after the third are ignored.
Vec3 ToVec3(const Json& list) {
    return {list.at(0).get<float>(), list.at(1).get<float>(), list.at(2).get<float>()};
}

Color ToColor(const Json& list) {
    return {ToVec3(list), 1};
}

// Makes two nodes: the driver with the configured view, and the node for the main scene's render
// target with its post-processing. It runs before AddLighting, which looks the second one up.
void AddCameras(GameInit& gameInit, const Json& settings) {
    const Handle<Node> driver = Node::Create("PlatformRenderDriver");
    driver->setTag("MainCamera");
    driver->setPosition(ToVec3(settings.at("position")));
    driver->LookAt(ToVec3(settings.at("lookAt")));

    // The driver takes these over as it is added, and hands them to the render steps.
    const auto camera = driver->AddComponent<engine::Camera>();
    camera->setClearFlags(engine::CameraClearFlags::SolidColor);
    camera->setBackgroundColor({0, 0, 0, 1});
    // Draws all layers but those that have a camera of their own, which would otherwise appear
    // twice.
    camera->setCullingMask(~kLayersDrawnElsewhere);
    camera->setDepth(-1000);
    camera->setFieldOfView(settings.at("fieldOfView"));
    camera->setNearClipPlane(settings.at("near"));
    camera->setFarClipPlane(settings.at("far"));
    driver->AddComponent<PlatformRenderDriver>();
    // Kept in GameInit, through which other code can reach the adjuster.
    gameInit.cameraAdjuster = driver->AddComponent<CameraAnimationAdjuster>();
    gameInit.cameraAdjuster->mainAvatar = ECAvatarManager::mainAvatar;
    gameInit.cameraAdjuster->LoadClips(settings.at("clips").get<std::string>());

    // AddLighting finds this node by its name, so the two strings must stay the same.
    const Handle<Node> main = Node::Create("MainSceneRTCamera");
    main->AddComponent<engine::Camera>()->setEnabled(false);
    main->AddComponent<MainSceneRTCamera>();
    main->AddComponent<ScreenPostprocessSmoothEdges>();
    main->AddComponent<ScreenPostprocessGamma>();
}

// Adds a directional light under the inactive root, so that nothing reads the settings before all
// of them are set.
void AddLight(const Handle<Node>& root, const Json& settings) {
    const Handle<Node> node = Node::Create(settings.at("name"), root);
    // The setting says where the light comes from, and the node has to face the way it shines.
    // From [0, 1, 1] it looks along (0, -1, -1), downwards and towards -z.
    node->setRotation(engine::LookRotation(-ToVec3(settings.at("from"))));
    const auto light = node->AddComponent<CustomLightDirectional>();
    light->m_color = ToColor(settings.at("color"));
    light->m_intensity = settings.at("intensity");
    light->m_size = settings.at("size");
    light->m_has_volume_light = settings.value("volumeLight", false);
    // A light without this entry casts no shadow through these settings. Where it is present, all
    // five values in it are required.
    if (const auto shadow = settings.find("shadow"); shadow != settings.end()) {
        light->m_shadow_opened = true;
        light->m_shadow_strength = shadow->at("strength");
        light->m_shadow_range = shadow->at("range");
        light->m_shadow_light_size = shadow->at("penumbra");
        light->m_shadow_bias_n = shadow->at("normalBias");
        light->m_shadow_bias_d = shadow->at("depthBias");
    }
}

/// Each generator draws through a camera of its own.
template <class Generator>
Handle<Generator> AddGenerator(const Handle<Node>& root, std::string name) {
    // The camera is added before the generator, so that it is there when the generator is, and it
    // is left disabled.
    const Handle<Node> node = Node::Create(std::move(name), root);
    node->AddComponent<engine::Camera>()->setEnabled(false);
    return node->AddComponent<Generator>();
}

// The id is the map's place in the settings list, starting at 0.
void AddShadowMap(const Handle<Node>& root, int id, const Json& settings) {
    const auto map = AddGenerator<CustomLightShadowMapGenerator>(root, fmt::format("ShadowMap{}", id));
    map->m_shadow_map_id = id;
    // Counts how often 128 is doubled to reach the size: 1024 / 128 = 8, which has three trailing
    // zero bits, so the third enumerator after ESMR_128_128 is taken. The size must be 128 times a
    // power of two, and the enumerators must follow one another by doubling.
    const int doublings = std::countr_zero(settings.at("texels").get<unsigned>() / kSmallestShadowMap);
    map->m_resolution = static_cast<EShadowMapResolution>(ESMR_128_128 + doublings);
    map->m_camera_target_offset = ToVec3(settings.at("offset"));
    map->m_camera_distance = settings.at("distance");
    map->m_camera_orthographic_size = settings.at("halfSize");
}

/// A level of an environment map is a picture of its six faces, one above the other, with +x at the bottom.
std::optional<engine::Image> LoadLevel(const std::string& mapName, int level) {
    // Level 2 of a map called "studio" is read from "studio_2.png". A missing file gives no image,
    // which the caller treats as a level left out.
    const std::optional<Bytes> file = engine::Resources::LoadBytes(fmt::format("{}_{}.png", mapName, level));
    return file ? std::optional(engine::DecodePng(*file)) : std::nullopt;
}

void SetLevel(engine::Cubemap& map, int level, const engine::Image& faces) {
    // The division below relies on this shape. A level 64 wide is 384 high and has 98304 bytes, so
    // each face gets 64 x 64 x 4 = 16384 of them, the first 16384 going to face 0.
    if (faces.height != faces.width * kCubeFaceCount)
        throw engine::FormatError("A level of an environment map is six times as high as it is wide.");
    const std::size_t faceSize = faces.rgba.size() / kCubeFaceCount;
    for (int face = 0; face < kCubeFaceCount; ++face)
        map.SetPixelData(ByteView(faces.rgba).subspan(face * faceSize, faceSize), face, level);
}

/// Empty when the package has no such map.
Handle<engine::Cubemap> LoadEnvironmentMap(const std::string& name) {
    const std::optional<engine::Image> top = LoadLevel(name, 0);
    // Level 0 is the one that must exist, because its width sets the size of the map.
    if (!top)
        return {};
    const auto map = engine::Create<engine::Cubemap>(top->width, engine::TextureFormat::RGBA32, true);
    map->setName(name);
    map->setFilterMode(engine::FilterMode::Trilinear);
    SetLevel(*map, 0, *top);
    // For the levels that the package leaves out.
    map->GenerateMips();
    // The loop follows GenerateMips so that the package's own levels replace the generated ones;
    // the other way round they would be lost. Level 0 is already in place.
    for (int level = 1; level < map->mipmapCount(); ++level) {
        if (const std::optional<engine::Image> faces = LoadLevel(name, level))
            SetLevel(*map, level, *faces);
    }
    return map;
}

// Needs both the map's picture and its ".config" text. When either is missing it logs a warning
// and adds nothing, and the rest of the scene is still built.
void AddEnvironment(const Handle<Node>& root, const Json& settings) {
    const std::string name = settings.at("map");
    const std::optional<std::string> config = engine::Resources::LoadText(name + ".config");
    const Handle<engine::Cubemap> map = config ? LoadEnvironmentMap(name) : nullptr;
    if (!config || !map)
        return Log::Warning("The package has no environment map \"{}\": only the lights will light the scene.", name);

    const Handle<Node> node = Node::Create("Environment", root);
    const auto probe = node->AddComponent<engine::ReflectionProbe>();
    probe->setTexture(map);
    probe->setRgbmRange(settings.at("rgbmRange"));
    node->AddComponent<CustomLightEnvMapAssistor>()->envMapConfigs = {{name + ".config", *config}};
}

// Builds the whole light rig under one inactive root and switches it on at the end. The order
// inside the settings' lists is kept, and for shadow maps it also decides the ids.
void AddLighting(const Json& settings, bool effects) {
    // Inactive for now: lights and generators read their settings when they are enabled.
    const Handle<Node> root = Node::Create("CustomLightRoot");
    root->SetActive(false);
    root->AddComponent<CustomLightManager>();
    for (const Json& light : settings.at("lights"))
        AddLight(root, light);
    int shadowMapId = 0;
    for (const Json& map : settings.at("shadowMaps"))
        AddShadowMap(root, shadowMapId++, map);
    const auto screenShadow = AddGenerator<CustomLightScreenShadowGenerator>(root, "ScreenShadow");
    const auto divisor = settings.at("screenShadow").at("divisor").get<unsigned>();
    // The upper limit is 4. A divisor of 3 has two bits set and is refused, as is 0, which has
    // none.
    if (!std::has_single_bit(divisor) || divisor > 1U << ESSR_Quarter)
        throw engine::FormatError("The screen shadow's divisor is 1, 2 or 4.");
    // 1, 2 and 4 have 0, 1 and 2 trailing zero bits, which are the enumerators' values.
    screenShadow->m_resolution = static_cast<EScreenShadowRatio>(std::countr_zero(divisor));
    AddEnvironment(root, settings.at("environment"));
    // Effects need both the caller's wish and an entry in the settings. They are added while the
    // root is still inactive, like the lights.
    if (const auto named = settings.find("effects"); effects && named != settings.end())
        SceneEffects::Add(*named, {.lightRoot = root, .mainScene = Node::FindInScene("MainSceneRTCamera")});
    // Has to stay last: what is enabled here reads the settings made above.
    root->SetActive(true);
}

/// A studio wall with a pool of light on it.
void AddBackground(const Json& settings) {
    const Color lit = ToColor(settings.at("lit"));
    const Color dim = ToColor(settings.at("dim"));
    // In fractions of the picture, like the radius, so 0.5 is the middle of its width.
    const Vec2 centre(0.5f, settings.at("centreHeight").get<float>());
    const float radius = settings.at("radius");

    std::vector<Color> texels;
    for (int y = 0; y < kBackdropSize; ++y) {
        for (int x = 0; x < kBackdropSize; ++x) {
            // Measured from the texel's middle: the first one lies at 0.5 / 64, about 0.008, and
            // not at 0.
            const float distance = glm::distance((Vec2(x, y) + 0.5f) / float{kBackdropSize}, centre);
            // With a radius of 0.5 the centre is fully lit, a texel 0.25 away is an even mix, and
            // from 0.5 outwards the wall is dim.
            texels.push_back(glm::mix(lit, dim, glm::smoothstep(0.0f, radius, distance)));
        }
    }
    // Half floats keep colours above 1 and give the slow gradient finer steps than 8 bits would.
    const auto backdrop =
        engine::Create<engine::Texture2D>(kBackdropSize, kBackdropSize, engine::TextureFormat::RGBAHalf);
    backdrop->SetPixels(texels);
    // Clamped, so that filtering at one edge does not mix in colour from the opposite one.
    backdrop->setWrapMode(engine::TextureWrapMode::Clamp);

    const Handle<Node> node = Node::Create("SceneBackground");
    node->setLayer(RenderLayers::kUnmirrored);
    const auto background = node->AddComponent<ScreenBackground>();
    background->material = engine::Create<engine::Material>(engine::Shader::Find("Util/SimpleScreenQuad"));
    background->material->SetTexture("_MainTex", backdrop);
    // Called once the material has its texture, so that the update sees both.
    background->UpdateData();
}

// Strength and reach are required for both the cast and the contact shadow. Without a "reflection"
// entry the floor's reflection is 0.
void AddFloor(const Json& settings) {
    const auto floor = Node::Create("StudioFloor")->AddComponent<StudioFloor>();
    floor->halfSize = settings.at("halfSize");
    floor->castStrength = settings.at("cast").at("strength");
    floor->castReach = settings.at("cast").at("reach");
    floor->contactStrength = settings.at("contact").at("strength");
    floor->contactReach = settings.at("contact").at("reach");
    floor->reflection = settings.value("reflection", 0.0f);
}

constexpr const char* kTransmittanceNode = "__StrandTransmittance";

/// Keeps the resolve material for as long as the hair manager lives: the manager destroys its other four strand
/// materials itself, but not this one.
class StrandResolveMaterial final : public engine::Component {
public:
    Owned<engine::Material> material;

protected:
    void OnDestroy() override { material.Reset(); }
};

Handle<engine::Material> MakeStrandMaterial(const char* shader) {
    return engine::Create<engine::Material>(engine::Shader::Find(shader));
}

/// The hair of each object again, now with the collision file and, with `transmittance`, into the transmittance maps.
void ReinitializeObjects(const Handle<AvatarEx>& avatar, bool transmittance) {
    const std::shared_ptr<HairSim::HairSimCollisionAsset> collision =
        HairSim::HairSimCollisionAsset::createFrom(engine::Resources::LoadBytes(kStrandCollisionName));
    if (!collision)
        Log::Warning("The package has no collision file \"{}\": strands will pass through the body.",
                     kStrandCollisionName);
    // An avatar without a holder is searched from its own node.
    const Handle<Node> holder = avatar->holderTransform() ? avatar->holderTransform() : avatar->node();
    for (const Handle<HairSim::HairSimObject>& object : holder->GetComponentsInChildren<HairSim::HairSimObject>(true)) {
        if (!object->data())
            continue;
        // Held across the gap, so that the hair's runtime data and materials are not let go with the old set-up.
        const RuntimeRef<HairSim::AvatarStrandHairData> hair = object->data()->m_asset;
        if (!hair)
            continue;
        object->uninitializeObject();
        // Set between taking the object down and setting it up, so that the new set-up is made
        // with it.
        object->m_do_render_effective_transmittance = transmittance;
        if (!object->initializeObject(hair.ref(), collision))
            Log::Warning("The strand hair on \"{}\" could not be set up again.", object->node()->name());
    }
}

/// 256 texels, not the default 1024, whose tables would cost 31 million thread groups a frame.
void AimTransmittanceComputer(const Handle<AvatarEx>& avatar) {
    // The node is looked up by name first, so repeated calls aim the one computer again instead of
    // adding another.
    Handle<Node> node = Node::FindInScene(kTransmittanceNode);
    if (!node) {
        node = Node::Create(kTransmittanceNode);
        node->AddComponent<engine::Camera>()->setEnabled(false);
        node->AddComponent<HairSim::HairSimEffectiveTransmittanceComputer>();
    }
    HairSim::HairSimEffectiveTransmittanceComputer& computer =
        *node->GetComponent<HairSim::HairSimEffectiveTransmittanceComputer>();
    computer.m_resolution = HairSim::EETMR_256_256;
    computer.m_camera_target_root = avatar->rootBone();
    computer.m_camera_target_type = HairSim::EETMTT_Head;
    // From above the crown to the ends of long hair, with the light's ortho view 2 x 0.45 m across.
    computer.m_camera_target_offset = Vec3(0, -0.15f, 0);
    computer.m_camera_orthographic_size = 0.45f;
    // The target lies 1 m away, in the middle of a depth range from 0 to 2, which leaves 1 m in
    // front of it and 1 m behind.
    computer.m_camera_distance = 1;
    computer.m_camera_near_clip = 0;
    computer.m_camera_far_clip = 2;
}

} // namespace

// Turns on the strands that AppMain::Start leaves off, and makes the materials they need. It can
// be called again, as materials that exist are kept. Without a hair manager it does nothing.
void SwitchStrandsOn() {
    const Handle<HairSim::HairSimManager> shown = HairSim::HairSimManager::instance();
    if (!shown)
        return;
    HairSim::HairSimManager& manager = *shown;
    manager.m_strand_opened = true;
    // The component sits on the manager's own node, so the two go together.
    StrandResolveMaterial& kept = *manager.node()->GetOrAddComponent<StrandResolveMaterial>();
    if (!kept.material)
        kept.material = MakeStrandMaterial("HairSim/StrandResolve");
    manager._ResolveColorMat = kept.material;
    // The manager destroys these along with itself.
    const std::pair<Handle<engine::Material>*, const char*> owned[] = {
        {&manager._ShadowDepthMat, "HairSim/StrandShadowMap"},
        {&manager._ScreenShadowMat, "HairSim/StrandScreenShadow"},
        {&manager._EffectiveTransmittanceDepthMat, "HairSim/StrandTransmittanceDepth"},
        {&manager._EffectiveTransmittanceOpticalDepthMat, "HairSim/StrandTransmittanceOpticalDepth"}};
    for (const auto& [material, shader] : owned) {
        if (!*material)
            *material = MakeStrandMaterial(shader);
    }
}

// The materials come first, so that they exist when the hair objects are set up again. With a null
// avatar the strands are still switched on, but no object is touched.
void ShowStrands(const Handle<AvatarEx>& avatar, bool transmittance) {
    SwitchStrandsOn();
    if (!avatar)
        return;
    ReinitializeObjects(avatar, transmittance);
    if (transmittance)
        AimTransmittanceComputer(avatar);
}

Handle<GameInit> Assemble(bool effects) {
    // Read before any node is created, so that a package without the file fails with the scene
    // still empty.
    const std::optional<std::string> text = engine::Resources::LoadText(kSettingsName);
    if (!text)
        throw engine::FileNotFoundError(fmt::format("The package has no resources/{}.", kSettingsName));

    // First, so that it runs before every other component and is destroyed before what it shuts down.
    const Handle<GameInit> gameInit = Node::Create("GameInit")->AddComponent<GameInit>();
    gameInit->appName = kAppName;
    try {
        const Json settings = Json::parse(*text);
        // The cameras come before the lighting, because the effects are given the main scene's
        // node, which is made here.
        AddCameras(*gameInit, settings.at("camera"));
        AddLighting(settings, effects);
        AddBackground(settings.at("background"));
        AddFloor(settings.at("floor"));
    } catch (const Json::exception& error) {
        // The JSON library's message does not say which file was read, so the name is put in
        // front. Other exceptions, such as a FormatError from a helper, pass through unchanged.
        throw engine::FormatError(fmt::format("resources/{}: {}", kSettingsName, error.what()));
    }
    return gameInit;
}

} // namespace AvatarScene
