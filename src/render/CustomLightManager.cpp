/*
 * Holds the registered lights and generators and drives them once a frame: it picks the shadow
 * light, sends changed light data to the materials, updates the generators in the order of their
 * kinds and ends with the data common to all lights. Other code reaches the one current manager
 * through static calls, which find it with Live() and give false, null or an empty result, or do
 * nothing, while there is none. Awake must have run before anything can register.
 */
#include "render/CustomLightManager.h"

#include "engine/graphics/Shader.h"
#include "engine/scene/Node.h"
#include "render/CustomLight.h"
#include "render/CustomLightGPassGenerator.h"
#include "render/CustomLightScreenShadowGenerator.h"
#include "render/CustomLightScreenSpaceReflectionGenerator.h"
#include "render/CustomLightScreenVolumeLightGenerator.h"
#include "render/CustomLightShadowMapGenerator.h"
#include "render/CustomLightSlots.h"
#include "ui/TipCriticalErrorWindow.h"

#include <algorithm>

using engine::Component, engine::Shader;

namespace {

constexpr const char* kHdrKeyword = "_KEYWORD_CUSTOM_HDR_RENDERING_OPENED";

struct ManagerState {
    Handle<CustomLightManager> sm_custom_light_manager;
};

// Null until Awake has stored a manager, so callers test it before they touch any member.
CustomLightManager* Live() {
    return Global<ManagerState>().sm_custom_light_manager.get();
}

/// Null for a destroyed component and for one that is no generator.
CustomLightGenerator* AsGenerator(const Handle<Component>& component) {
    return dynamic_cast<CustomLightGenerator*>(component.get());
}

// Keeps the order of registration, and an item added again keeps its old place;
// calculateShadowData hands out places in such a list.
template <class T>
void AddOnce(std::vector<Handle<T>>& list, const Handle<T>& item) {
    if (std::ranges::find(list, item) == list.end())
        list.push_back(item);
}

// `reached` counts the stages begun, so the last name is the stage that failed. If the G pass
// throws, it is 2 and the text ends with "m_G_pass_generator"; an empty text means that the
// failure came before the first kind.
std::string ProgressText(std::size_t reached) {
    std::string text;
    for (std::size_t stage = 0; stage < reached; ++stage) {
        text += stage == 0 ? "" : "  ";
        text += stage < kGeneratorKindCount ? TraitsOf(static_cast<GeneratorKind>(stage)).field
                                            : "setCommonDataToMetarials";
    }
    return text;
}

} // namespace

bool CustomLightManager::registerLight(Handle<CustomLight> light) {
    if (!Live() || !light)
        return false;
    AddOnce(Live()->m_lights, light);
    return true;
}

bool CustomLightManager::unregisterLight(Handle<CustomLight> light) {
    if (!Live() || !light)
        return false;
    std::erase(Live()->m_lights, light);
    return true;
}

bool CustomLightManager::registerGenerator(Handle<Component> generator) {
    if (!Live() || !AsGenerator(generator))
        return false;
    const GeneratorKind kind = AsGenerator(generator)->kind();
    Generators& held = Live()->generatorsOf(kind);
    // Of each kind but shadow maps the newest replaces the one held, which is not told about it.
    if (kind != GeneratorKind::ShadowMap)
        held.clear();
    AddOnce(held, generator);
    return true;
}

bool CustomLightManager::unregisterGenerator(Handle<Component> generator) {
    // A destroyed component no longer has a kind to look up, so this returns false and leaves its
    // entry; the loops over the generators skip such entries. A live one that was not in the list
    // still gives true.
    if (!Live() || !AsGenerator(generator))
        return false;
    std::erase(Live()->generatorsOf(AsGenerator(generator)->kind()), generator);
    return true;
}

void CustomLightManager::setDirty() {
    // Only leaves a mark: however many calls come in a frame, the next UpdateLighting sends the
    // data once.
    if (Live())
        Live()->m_dirty = true;
}

bool CustomLightManager::isShadowOpened() {
    return Live() && Live()->m_enabled_shadow;
}

void CustomLightManager::setShadowOpendd(bool opened) {
    if (Live())
        Live()->m_enabled_shadow = opened;
}

bool CustomLightManager::isHDRRender() {
    return Live() && Live()->m_HDR_render;
}

Handle<CustomLight> CustomLightManager::takeShadowLight() {
    // isShadowOpened is also the test for a live manager, which makes the dereference after it
    // valid.
    return isShadowOpened() ? CustomLightSlots::calculateShadowLight(Live()->m_lights) : nullptr;
}

// Writes both outputs in either case. The index is the light's place in the list of registered
// lights, such as 2 for the third one, or -1 with a null light when shadows are off or no light
// qualifies.
bool CustomLightManager::calculateShadowData(Handle<CustomLight>& light, int& index) {
    light = takeShadowLight();
    index = -1;
    if (light)
        index = static_cast<int>(std::ranges::find(Live()->m_lights, light) - Live()->m_lights.begin());
    return static_cast<bool>(light);
}

Handle<Component> CustomLightManager::takeGenerator(GeneratorKind kind) {
    if (Live()) {
        // Entries of destroyed generators may still be listed, so the first live one is returned.
        for (const Handle<Component>& generator : Live()->generatorsOf(kind)) {
            if (generator)
                return generator;
        }
    }
    return {};
}

std::vector<Handle<CustomLightShadowMapGenerator>> CustomLightManager::takeShadowMapGenerators() {
    std::vector<Handle<CustomLightShadowMapGenerator>> generators;
    if (Live()) {
        for (const Handle<Component>& generator : Live()->generatorsOf(GeneratorKind::ShadowMap)) {
            if (const auto shadowMap = generator.As<CustomLightShadowMapGenerator>())
                generators.push_back(shadowMap);
        }
    }
    return generators;
}

Handle<CustomLightScreenShadowGenerator> CustomLightManager::takeScreenShadowGenerator() {
    return takeGenerator(GeneratorKind::ScreenShadow).As<CustomLightScreenShadowGenerator>();
}

Handle<CustomLightScreenSpaceReflectionGenerator> CustomLightManager::takeScreenSpaceReflectionGenerator() {
    return takeGenerator(GeneratorKind::ScreenSpaceReflection).As<CustomLightScreenSpaceReflectionGenerator>();
}

Handle<engine::RenderTexture> CustomLightManager::takeGPassScreenDepthTexture() {
    const auto generator = takeGenerator(GeneratorKind::GPass).As<CustomLightGPassGenerator>();
    return generator ? generator->takeScreenDepthTexture() : nullptr;
}

// True means only that there is a manager, not that a generator took the root. The root is not
// kept here, so a generator that registers later has to get it by another call.
bool CustomLightManager::setShadowMapCameraTargetRoot(Handle<Node> root) {
    if (!Live())
        return false;
    for (const GeneratorKind kind : {GeneratorKind::ShadowMap, GeneratorKind::GIRuntimeLPV}) {
        for (const Handle<Component>& component : Live()->generatorsOf(kind)) {
            if (CustomLightGenerator* generator = AsGenerator(component))
                generator->setCameraTargetRoot(root);
        }
    }
    return true;
}

void CustomLightManager::setScreenShadowValid(bool valid) {
    if (const auto generator = takeScreenShadowGenerator())
        generator->setScreenShadowValid(valid);
}

void CustomLightManager::setScreenImagesValid(bool valid) {
    if (!Live())
        return;
    for (const Generators& ofKind : Live()->m_generators) {
        // Goes through a copy, so that a generator may register or unregister during the call
        // without breaking the loop.
        for (const Handle<Component>& component : Generators(ofKind)) {
            if (CustomLightGenerator* generator = AsGenerator(component))
                generator->setScreenImagesValid(valid);
        }
    }
}

void CustomLightManager::setScreenVolumeLightOpen(bool open) {
    if (const auto generator =
            takeGenerator(GeneratorKind::ScreenVolumeLight).As<CustomLightScreenVolumeLightGenerator>())
        generator->setVolumeLightOpen(open);
}

void CustomLightManager::setGlobalLightIntensity(float intensity) {
    Shader::globals().SetFloat("_CustomGlobalLightIntensity", intensity);
}

void CustomLightManager::setGlobalAvatarLightIntensity(float intensity) {
    Shader::globals().SetFloat("_CustomGlobalAvatarLightIntensity", intensity);
}

// A subscriber may add several handlers; removing it drops them all.
void CustomLightManager::addEventCameraRenderNotify(const engine::AnyHandle& subscriber, CameraRenderNotify handler) {
    if (Live() && handler)
        Live()->m_event_camera_render_notifys.emplace_back(subscriber, std::move(handler));
}

void CustomLightManager::removeEventCameraRenderNotify(const engine::AnyHandle& subscriber) {
    if (Live())
        std::erase_if(Live()->m_event_camera_render_notifys,
                      [&](const auto& entry) { return entry.first == subscriber; });
}

void CustomLightManager::sendEventCameraRenderNotify(Handle<engine::Camera> camera, ECameraRenderNotifyType type,
                                                     std::string_view sparam0, std::string_view sparam1, bool bparam0) {
    if (!Live() || Live()->m_event_camera_render_notifys.empty())
        return;
    const CameraRenderNotice notice{camera, type, std::string(sparam0), std::string(sparam1), bparam0};
    // A copy, so that handlers may subscribe or unsubscribe while they run. One removed during the
    // sending is still called this time, unless its subscriber is gone by its turn.
    const auto subscribers = Live()->m_event_camera_render_notifys;
    for (const auto& [subscriber, handler] : subscribers) {
        if (subscriber)
            handler(notice);
    }
}

void CustomLightManager::Awake() {
    // Comes first, because the registrations that EnquireChildren sets off need Live() to find
    // this manager.
    Global<ManagerState>().sm_custom_light_manager = this;
    setGlobalLightIntensity(1);
    setGlobalAvatarLightIntensity(1);
    for (const char* keyword : {"_KEYWORD_CUSTOM_GI_RUNTIME_OPTIMIZATIONAL_GENERATING_RENDERING",
                                "_KEYWORD_CUSTOM_GI_RUNTIME_OPTIMIZATIONAL_FETCH_RENDERING",
                                "_KEYWORD_CUSTOM_SSS_RUNTIME_GENERATING_RENDERING",
                                "_KEYWORD_CUSTOM_SSS_RUNTIME_FETCH_RENDERING", kHdrKeyword})
        Shader::globals().DisableKeyword(keyword);
    EnquireChildren();
}

void CustomLightManager::EnquireChildren() {
    for (const Handle<CustomLight>& light : node()->GetComponentsInChildren<CustomLight>(true))
        light->youCanRegisterAtThisTime();

    std::array<bool, kGeneratorKindCount> asked{};
    for (const Handle<Component>& component : node()->GetComponentsInChildren<Component>(true)) {
        CustomLightGenerator* generator = AsGenerator(component);
        // Asks just the first component found of each enquired kind, shadow maps included. The
        // kind counts as asked even if that component is inactive and does not register, so a
        // second one is not tried; the others have to register by themselves.
        if (generator && TraitsOf(generator->kind()).enquired &&
            !std::exchange(asked.at(static_cast<std::size_t>(generator->kind())), true))
            generator->youCanRegisterAtThisTime();
    }
}

void CustomLightManager::LateUpdate() {
    // Declared outside the try and filled in by reference, so the handler still knows how far the
    // frame got.
    std::size_t reached = 0;
    try {
        UpdateLighting(reached);
    } catch (...) {
        const engine::ErrorReport report = engine::Describe();
        Log::Write(Log::Level::Error, ProgressText(reached));
        Log::Error("CustomLightManager.LateUpdate M:{}, Stack:{}", report.message, report.stack);
        TipCriticalErrorWindow::ShowCurrentError("GeneralError", TipCriticalErrorWindow::ActionType::QuitApp);
    }
}

void CustomLightManager::UpdateLighting(std::size_t& reached) {
    Shader::globals().SetKeyword(kHdrKeyword, m_HDR_render);

    const Handle<CustomLight> chosen = CustomLightSlots::calculateShadowLight(m_lights);
    // The chosen light is passed on even with shadows off; `shadow` tells the generators whether
    // to use it for them.
    const LightingFrame frame{chosen, chosen && m_enabled_shadow};
    if (m_dirty) {
        CustomLightSlots::setDataToMaterials(m_lights, frame.shadow ? chosen : nullptr);
        // Cleared only after the data is sent, so a throw leaves the mark for the next frame.
        m_dirty = false;
    }

    for (const Generators& ofKind : m_generators) {
        // Counts kinds without a generator too, to stay in step with the enum values that
        // ProgressText turns into names.
        ++reached;
        for (const Handle<Component>& component : Generators(ofKind)) {
            if (CustomLightGenerator* generator = AsGenerator(component))
                generator->updateGenerator(frame);
        }
    }
    // The stage after the last kind, which ProgressText names apart from the table.
    ++reached;
    CustomLightSlots::setCommonDataToMetarials(m_lights);
}
