/*
 * Keeps the fixed facts about each kind of generator and lets a generator offer itself to the
 * light manager. The table serves the warning here as well as the manager's failure log and its
 * search for children.
 */
#include "render/CustomLightGenerator.h"

#include "render/CustomLightManager.h"

const GeneratorTraits& TraitsOf(GeneratorKind kind) {
    // Indexed by the enum's value, so the rows must keep the enum's order: ShadowMap is 4 and
    // finds the fifth row. A missing row would still compile and leave null strings at the end.
    static constexpr std::array<GeneratorTraits, kGeneratorKindCount> kTraits{{
        {"m_env_map_assistor", "Register env map assistor faild, effect of env map is incompletely!", true},
        {"m_G_pass_generator", "Register G pass generator faild, G pass is noneffective!", true},
        {"m_screen_pass_generator", "Register screen pass generator faild, screen pass is noneffective!", true},
        {"m_screen_AO_generator", "Register screen AO generator faild, screen AO is noneffective!", false},
        {"m_shadow_map_generators", "Register shadow map generator faild, shadow is noneffective!", true},
        {"m_screen_shadow_generator", "Register screen shadow generator faild, shadow is noneffective!", true},
        {"m_screen_fake_reflection_generator",
         "Register screen fake reflection generator faild, fake reflection is noneffective!", false},
        {"m_screen_volume_light_generator",
         "Register screen volume light generator faild, volume light is noneffective!", false},
        {"m_GI_runtime_generator", "Register GI runtime LPV generator faild, GI LPV is noneffective!", false},
        {"m_GI_runtime_optimizational_processor",
         "Register GI runtime optimizational processor faild, GI optimizational is noneffective!", false},
        {"m_SSS_runtime_generator", "Register SSS runtime generator faild, SSS runtime is noneffective!", false},
        {"m_SSR_generator", "Register SSR generator faild, SSR is noneffective!", false},
    }};
    return kTraits.at(static_cast<std::size_t>(kind));
}

void CustomLightGenerator::youCanRegisterAtThisTime() {
    // A sideways cast to the other base; it throws std::bad_cast if the object is not a Component
    // as well.
    auto& component = dynamic_cast<engine::Component&>(*this);
    // An inactive component is passed over silently; the warning is only for a refused
    // registration.
    if (component.isActiveAndEnabled() && !CustomLightManager::registerGenerator(&component))
        Log::Write(Log::Level::Warning, TraitsOf(m_kind).refusalWarning);
}
