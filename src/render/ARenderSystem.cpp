/*
 * Grades the GPU by its device name and starts the render system with settings that suit the
 * grade. Initialize fills the one shared State, and the getters and GetResourceNameByPlatform only
 * read it, so until then they see its defaults: grade High, level Lowest and the Invalid API.
 * GradeOfGpu and ColorTemperatureOf depend on nothing but their arguments.
 */
#include "render/ARenderSystem.h"

#include "engine/graphics/GraphicsDevice.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/Shader.h"
#include "engine/platform/Device.h"
#include "engine/scene/Node.h"
#include "render/CustomLightManager.h"
#include "render/RenderSupport.h"
#include "tessil/api/texture.h"

#include <algorithm>
#include <cctype>

namespace ARenderSystem {
namespace {

struct State {
    GPUGrade gpuGrade = GPUGrade::High;
    AIO::ResourceTechniqueLevel techniqueLevel = AIO::ResourceTechniqueLevel::Lowest;
    std::optional<std::vector<std::uint32_t>> supportedTextures;
    RenderApiType _RenderApiType = RenderApiType::Invalid;
};

/// A family of GPUs, whose model number is the rest of the name after the prefix.
struct GradingRule {
    std::string_view prefix;
    /// Whether a model without a readable number is Low, rather than left to the other rules.
    bool lowWithoutNumber;
    // Lowest number after the prefix that earns the grade; without one, the family never gets that
    // grade from this rule.
    std::optional<int> mediumFrom;
    std::optional<int> highFrom;
};

constexpr std::array<GradingRule, 6> kGradingRules{{
    {"Mali-T", true, {}, {}},
    {"Mali-G5", true, {}, {}},
    {"Mali-G7", false, {}, 6},
    {"Adreno (TM) 4", true, {}, {}},
    {"Adreno (TM) 5", true, 40, {}},
    {"Adreno (TM) 6", false, 21, 30},
}};

std::vector<std::uint32_t> QuerySupportedTextures() {
    std::vector<std::uint32_t> codes;
    for (const engine::TextureFormat format : engine::AllTextureFormats()) {
        if (engine::GraphicsDevice::SupportsTextureFormat(format))
            codes.push_back(static_cast<std::uint32_t>(format));
    }
    return codes;
}

// Does nothing when the scene has no such root or the root has no manager.
void SwitchShadowsOff() {
    const Handle<Node> root = Node::FindInScene("CustomLightRoot");
    if (const auto manager = root ? root->GetComponent<CustomLightManager>() : nullptr)
        manager->m_enabled_shadow = false;
}

void DoIssueRenderEventCallback(void (*myFunc)(int), int eventId) {
    engine::GraphicsDevice::IssuePluginEvent(myFunc, eventId);
}

} // namespace

// Every rule whose prefix occurs anywhere in the name is tried, and the last one that applies
// wins. "Adreno (TM) 630" leaves 30 after the prefix and is High, 618 leaves 18, below 21, and is
// Low, and "Adreno (TM) 540" leaves 40 and is Medium.
std::optional<GPUGrade> GradeOfGpu(std::string_view deviceName) {
    std::optional<GPUGrade> grade;
    for (const GradingRule& rule : kGradingRules) {
        const std::size_t at = deviceName.find(rule.prefix);
        if (at == std::string_view::npos)
            continue;
        const std::optional<int> model = RenderSupport::ParseNumber<int>(deviceName.substr(at + rule.prefix.size()));
        // False when either the model or the threshold is absent, so a rule with no thresholds can
        // only yield Low.
        const auto reaches = [&](std::optional<int> threshold) { return model && threshold && *model >= *threshold; };
        if (model || rule.lowWithoutNumber)
            grade = reaches(rule.highFrom)     ? GPUGrade::High
                    : reaches(rule.mediumFrom) ? GPUGrade::Medium
                                               : GPUGrade::Low;
    }
    return grade;
}

float ColorTemperatureOf(std::string operatingSystem) {
    // The parameter is unsigned char because tolower is undefined for negative values other than
    // EOF, which a plain char may hold for non-ASCII text.
    std::ranges::transform(operatingSystem, operatingSystem.begin(), [](unsigned char c) { return std::tolower(c); });
    if (operatingSystem.find("huawei") != std::string::npos)
        return 0.7f;
    return operatingSystem.find("nubia") != std::string::npos ? 0.25f : 0.5f;
}

void Initialize() {
    auto& state = Global<State>();
    state._RenderApiType = RenderApiType::Android_Gles3;
    // Queried once and kept, so a repeated call passes the same array to RenderSystem_Initialize.
    if (!state.supportedTextures)
        state.supportedTextures = QuerySupportedTextures();

    if (const std::optional<GPUGrade> grade = GradeOfGpu(engine::GraphicsDevice::name())) {
        state.gpuGrade = *grade;
        // Both enums count up from 0 in the same order, so Low, Medium and High become Lowest,
        // Medium and Full.
        state.techniqueLevel = static_cast<AIO::ResourceTechniqueLevel>(*grade);
    }
    if (state.gpuGrade != GPUGrade::High)
        SwitchShadowsOff();
    // Set either way, so a repeated call also clears a keyword that no longer applies.
    engine::Shader::globals().SetKeyword("_KEYWORD_GLOBAL_ADAPT_LOWEST_LEVEL_GPU", state.gpuGrade == GPUGrade::Low);

    engine::Screen::setVSyncCount(2);
    engine::Screen::setTargetFrameRate(45);
    RenderSystem_Initialize(state.supportedTextures->data(),
                            static_cast<std::uint32_t>(state.supportedTextures->size()),
                            ColorTemperatureOf(engine::Device::operatingSystem()), DoIssueRenderEventCallback);
}

bool isInitialized() {
    return RenderSystem_IsInitialized();
}

GPUGrade gpuGrade() {
    return Global<State>().gpuGrade;
}

AIO::ResourceTechniqueLevel techniqueLevel() {
    return Global<State>().techniqueLevel;
}

// With Android_Gles3, "rock" becomes "rock_agl3"; before Initialize it would be "rock_". The at()
// call throws for Num, which has no entry.
std::string GetResourceNameByPlatform(std::string_view name) {
    return std::string(name).append(
        apiTraits.at(static_cast<std::size_t>(Global<State>()._RenderApiType)).resourcePostName);
}

} // namespace ARenderSystem
