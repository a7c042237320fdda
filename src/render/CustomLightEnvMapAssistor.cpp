/*
 * Turns the reflection probe on the node into global shader parameters: first the cubemap with its
 * rotation and decoding values, then the diffuse coefficients and average colour parsed from the
 * text that belongs to the cubemap's name. Start looks up the probe, and each update compares the
 * probe and its map with those of the last run and stops there if neither changed. The publishing
 * methods read the stored current pair, so that pair must be set before they are called.
 */
#include "render/CustomLightEnvMapAssistor.h"

#include "core/JsonValueUtil.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/ReflectionProbe.h"
#include "engine/scene/Node.h"
#include "render/CustomLightDefaultTextureProvider.h"
#include "render/RenderSupport.h"

#include <nlohmann/json.hpp>

using engine::Shader;

namespace {

// PublishDiffuse reads entries 0 to 8 without a check of its own.
constexpr std::size_t kCoefficientCount = 9;

// Gives one piece more than there are separators, empty ones included: "1,2," gives "1", "2" and
// "", and an empty text gives one empty piece. The pieces are views into the text and must not
// outlive it.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (std::size_t end = text.find(separator); end != std::string_view::npos; end = text.find(separator)) {
        pieces.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    pieces.push_back(text);
    return pieces;
}

template <class Number>
Number RequireNumber(std::string_view text) {
    if (const std::optional<Number> number = RenderSupport::ParseNumber<Number>(text))
        return *number;
    throw engine::FormatError(fmt::format("\"{}\" is not a number", text));
}

Vec3 RgbToHsv(const Vec3& rgb) {
    const float value = std::max({rgb.r, rgb.g, rgb.b});
    const float chroma = value - std::min({rgb.r, rgb.g, rgb.b});
    // A grey has no hue, and both divisions below need a divisor other than zero.
    if (chroma == 0 || value == 0)
        return {0, 0, value};
    const int top = value == rgb.r ? 0 : value == rgb.g ? 1 : 2;
    // Hue in sixths of a turn, counted from the largest channel. For (0.2, 0.4, 0.6) blue is on
    // top: 4 + (0.2 - 0.4) / 0.4 = 3.5 sixths, a hue of 0.583 with a saturation of 0.667. For (1,
    // 0, 0.5) the result is -0.5, which has to be wrapped to 0.917 of a turn.
    const float sixths = 2 * static_cast<float>(top) + (rgb[(top + 1) % 3] - rgb[(top + 2) % 3]) / chroma;
    return {engine::Repeat(sixths / 6, 1), chroma / value, value};
}

} // namespace

void CustomLightEnvMapAssistor::Start() {
    youCanRegisterAtThisTime();
    initAssistor();
}

void CustomLightEnvMapAssistor::initAssistor() {
    m_cur_reflection_probe = {};
    m_cur_env_map = {};
    m_reflection_probe = node()->GetComponent<engine::ReflectionProbe>();
}

void CustomLightEnvMapAssistor::updateAssistor() {
    const Handle<engine::ReflectionProbe> probe = m_reflection_probe.get();
    const auto map = probe && probe->isActiveAndEnabled() ? probe->texture().As<engine::Cubemap>() : nullptr;
    // The exchange comes first in the condition so that the flag is cleared whatever the
    // comparisons say. As the flag starts out true, the first update publishes even when there is
    // neither probe nor map.
    if (!std::exchange(mDirty, false) && probe == m_cur_reflection_probe && map == m_cur_env_map)
        return;
    m_cur_reflection_probe = probe;
    m_cur_env_map = map;

    if (m_use_custom_skybox_material)
        FeedSkybox();
    PublishReflection();

    Vec3 averageColor(0);
    if (map)
        getPlatformValues(map->name(), m_EnvBasics, averageColor);
    else
        Log::Info("EnvMapAssistor prepare config: none");
    // Coefficients that are missing or of the wrong number become nine zeros, which keeps the
    // indexing in PublishDiffuse within the vector.
    if (m_EnvBasics.size() != kCoefficientCount)
        m_EnvBasics.assign(kCoefficientCount, Vec3(0));
    PublishDiffuse(averageColor);
}

void CustomLightEnvMapAssistor::FeedSkybox() const {
    if (!m_cur_env_map) {
        Log::Info("EnvMapAssistor prepare custom skybox: none");
    } else if (const Handle<engine::Material> skybox = engine::Graphics::skybox()) {
        skybox->SetTexture("_Tex", m_cur_env_map);
        // Only the turn about the vertical axis reaches the skybox, while PublishReflection hands
        // over the whole rotation.
        skybox->SetFloat("_Rotation", node()->eulerAngles().y);
    }
}

void CustomLightEnvMapAssistor::PublishReflection() const {
    engine::ShaderState& globals = Shader::globals();
    const Quat rotation = m_cur_reflection_probe ? node()->rotation() : engine::kNoRotation;
    globals.SetTexture("_BRDF_LUT", m_BRDF_LUT ? m_BRDF_LUT : CustomLightDefaultTextureProvider::takeARGB32Red());
    globals.SetVector("_CustomCubeRotation", {rotation.x, rotation.y, rotation.z, rotation.w});
    globals.SetTexture("_CustomCubeMap", m_cur_env_map);
    globals.SetVector("_CustomCubeMapHDR",
                      m_cur_reflection_probe ? m_cur_reflection_probe->textureHDRDecodeValues() : Vec4(1));
    globals.SetInt("_CustomCubeMapMipNumber", m_cur_env_map ? m_cur_env_map->mipmapCount() : 1);
    globals.SetKeyword("_KEYWORD_CUSTOM_BRDF_LUT", static_cast<bool>(m_BRDF_LUT));
    globals.SetKeyword("_KEYWORD_CUSTOM_ENV_MAP", static_cast<bool>(m_cur_env_map));
}

void CustomLightEnvMapAssistor::PublishDiffuse(const Vec3& averageColor) const {
    engine::ShaderState& globals = Shader::globals();
    globals.SetVector("_CustomGlobalEnvAverageColorRGB", Vec4(averageColor, 0));
    globals.SetVector("_CustomGlobalEnvAverageColorHSV", Vec4(RgbToHsv(averageColor), 0));

    const std::vector<Vec3>& c = m_EnvBasics;
    globals.SetVector("_DiffuseLightSphere0", Vec4(c[0], 0));
    for (int i = 0; i < 3; ++i) {
        // The coefficients are regrouped by channel: for i = 1 the vector ending in 1234Y holds
        // the second component of coefficients 1 to 4, and the one ending in 5678Y that of 5 to 8.
        globals.SetVector(fmt::format("_DiffuseLightSphere1234{}", "XYZ"[i]), {c[1][i], c[2][i], c[3][i], c[4][i]});
        globals.SetVector(fmt::format("_DiffuseLightSphere5678{}", "XYZ"[i]), {c[5][i], c[6][i], c[7][i], c[8][i]});
    }
}

bool CustomLightEnvMapAssistor::getPlatformValues(const std::string& mapName, std::vector<Vec3>& coefficients,
                                                  Vec3& averageColor) const {
    const auto config = std::ranges::find(envMapConfigs, mapName + ".config", &ConfigText::name);
    if (config == envMapConfigs.end()) {
        Log::Error("EnvMapAssistor config file({}) load faild", mapName);
        return false;
    }
    const Json values = JsonValueUtil::Parse(config->text);
    if (!values.is_object()) {
        Log::Error("EnvMapAssistor config file({}) content was bad", mapName);
        return false;
    }
    // Text of the wrong shape gives an empty list or a zero colour and still counts as read;
    // updateAssistor then puts zeros in place of the empty list.
    coefficients = parseToVector3s(JsonValueUtil::GetString(values, "Coeffs")).value_or(std::vector<Vec3>());
    averageColor = parseToVector3(JsonValueUtil::GetString(values, "AverageColor")).value_or(Vec3(0));
    return true;
}

std::optional<std::vector<Vec3>> CustomLightEnvMapAssistor::parseToVector3s(std::string_view text) {
    const std::vector<std::string_view> halves = Split(text, ':');
    if (halves.size() != 2)
        return std::nullopt;
    const std::vector<std::string_view> triples = Split(halves[1], '|');
    // "2:1,2,3|4,5,6" passes with two triples. "0:" does not, because splitting the empty rest
    // still yields one piece.
    if (RequireNumber<int>(halves[0]) != std::ssize(triples))
        return std::nullopt;

    std::vector<Vec3> vectors;
    for (const std::string_view triple : triples) {
        // A triple without exactly three members is left out, so the result can be shorter than
        // the announced count.
        if (const std::optional<Vec3> vector = parseToVector3(triple))
            vectors.push_back(*vector);
    }
    return vectors;
}

std::optional<Vec3> CustomLightEnvMapAssistor::parseToVector3(std::string_view text) {
    const std::vector<std::string_view> members = Split(text, ',');
    if (members.size() != 3)
        return std::nullopt;
    return Vec3{RequireNumber<float>(members[0]), RequireNumber<float>(members[1]), RequireNumber<float>(members[2])};
}
