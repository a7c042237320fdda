#pragma once

#include "engine/scene/Component.h"
#include "render/CustomLightGenerator.h"

#include <array>
#include <string_view>

class CustomLightScreenShadowGenerator;
class CustomLightScreenSpaceReflectionGenerator;
class CustomLightShadowMapGenerator;
namespace engine {
class Camera;
class Material;
class RenderTexture;
} // namespace engine

enum ECameraRenderNotifyType {
    ECRNTNone,
    ECRNTBeforeRenderShadowMap,
    ECRNTAfterRenderShadowMap,
    ECRNTBeforeRenderScreenShadow,
    ECRNTAfterRenderScreenShadow,
    ECRNTBeforeRenderRSM,
    ECRNTAfterRenderRSM,
};

/// Sent around each render of a shadow pass, so that a subscriber can queue its own draws into it.
struct CameraRenderNotice {
    Handle<engine::Camera> camera;
    ECameraRenderNotifyType type = ECRNTNone;
    /// Before a render: the replacement tag, and the value for it of the materials that this render draws.
    std::string sparam0;
    std::string sparam1;
    /// Before a render: it is the last of its series.
    bool bparam0 = false;
    int iparam0 = 0;
    float fparam0 = 0;
};

/// The hub of the lighting, on the node "CustomLightRoot". After each frame's updates it chooses the shadow light,
/// writes the light slots when a light has changed, and updates the generators. It owns none of them.
///
/// The static operations work on the one live manager; without one they do nothing and answer false or none.
class CustomLightManager : public engine::Component {
public:
    static constexpr int CONST_MAX_CUSTOM_LIGHT_PIXEL_COUNT = 3;
    static constexpr int CONST_MAX_CUSTOM_LIGHT_VERTEX_COUNT = 3;

    static bool registerLight(Handle<CustomLight> light);
    static bool unregisterLight(Handle<CustomLight> light);
    /// Takes a component that is a CustomLightGenerator. It replaces the one of its kind; shadow maps are added.
    static bool registerGenerator(Handle<engine::Component> generator);
    static bool unregisterGenerator(Handle<engine::Component> generator);
    /// Has the light slots written again in this frame.
    static void setDirty();

    static bool isShadowOpened();
    /// The slots learn of it at the next change of a light.
    static void setShadowOpendd(bool opened);
    static bool isHDRRender();
    /// The sample count of the scene texture.
    static constexpr int getGlobalAntiAliasing() { return 1; }

    /// Chooses anew; none while shadows are off.
    static Handle<CustomLight> takeShadowLight();
    /// The same choice with the light's place among the registered lights; false, none and -1 while shadows are off.
    static bool calculateShadowData(Handle<CustomLight>& light, int& index);
    /// The first live generator of a kind.
    static Handle<engine::Component> takeGenerator(GeneratorKind kind);
    static std::vector<Handle<CustomLightShadowMapGenerator>> takeShadowMapGenerators();
    static Handle<CustomLightScreenShadowGenerator> takeScreenShadowGenerator();
    /// For a post effect that lays screen-space reflections over its picture.
    static Handle<CustomLightScreenSpaceReflectionGenerator> takeScreenSpaceReflectionGenerator();
    static Handle<engine::RenderTexture> takeGPassScreenDepthTexture();

    /// The avatar that the light cameras follow, or none.
    static bool setShadowMapCameraTargetRoot(Handle<Node> root);
    /// Hides the screen shadow from the materials, for a camera with another view, or shows it again.
    static void setScreenShadowValid(bool valid);
    /// The same for every image of the main view: the screen shadow, occlusion, scattering and the like. The next frame
    /// brings them back.
    static void setScreenImagesValid(bool valid);
    /// Switches the volume light's pass, when there is one.
    static void setScreenVolumeLightOpen(bool open);
    static void setGlobalLightIntensity(float intensity);
    static void setGlobalAvatarLightIntensity(float intensity);

    using CameraRenderNotify = std::function<void(const CameraRenderNotice&)>;
    /// The handler is called until it is removed or its subscriber is destroyed.
    static void addEventCameraRenderNotify(const engine::AnyHandle& subscriber, CameraRenderNotify handler);
    static void removeEventCameraRenderNotify(const engine::AnyHandle& subscriber);
    static void sendEventCameraRenderNotify(Handle<engine::Camera> camera, ECameraRenderNotifyType type,
                                            std::string_view sparam0 = {}, std::string_view sparam1 = {},
                                            bool bparam0 = false);

    /// Materials write linear light, for a post effect to convert.
    bool m_HDR_render = false;
    bool m_enabled_shadow = true;

private:
    using Generators = std::vector<Handle<engine::Component>>;

    void Awake() override;
    void LateUpdate() override;
    void EnquireChildren();
    /// `reached` counts the stages begun: the kinds of generator, then the common data.
    void UpdateLighting(std::size_t& reached);
    Generators& generatorsOf(GeneratorKind kind) { return m_generators.at(static_cast<std::size_t>(kind)); }

    std::array<Generators, kGeneratorKindCount> m_generators;
    std::vector<Handle<CustomLight>> m_lights;
    std::vector<std::pair<engine::AnyHandle, CameraRenderNotify>> m_event_camera_render_notifys;
    bool m_dirty = false;
};
