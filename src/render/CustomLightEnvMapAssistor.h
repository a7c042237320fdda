#pragma once

#include "engine/scene/Component.h"
#include "render/CustomLightGenerator.h"

#include <optional>
#include <string_view>

namespace engine {
class Cubemap;
class ReflectionProbe;
class Texture2D;
} // namespace engine

/// Publishes the light of the surroundings: the cubemap of the reflection probe on its node, and the harmonics and
/// average colour that a configuration text gives for that cubemap (docs/rendering.md). It works again only when the
/// probe or its texture changes.
class CustomLightEnvMapAssistor : public engine::Component, public CustomLightGenerator {
public:
    struct ConfigText {
        /// The cubemap's name followed by ".config".
        std::string name;
        std::string text;
    };

    CustomLightEnvMapAssistor() : CustomLightGenerator(GeneratorKind::EnvMap) {}

    void initAssistor();
    void updateAssistor();
    void updateGenerator(const LightingFrame& /*frame*/) override { updateAssistor(); }

    /// Reads a cubemap's configuration. False, with a log line and the outputs untouched, when there is no usable one.
    bool getPlatformValues(const std::string& mapName, std::vector<Vec3>& coefficients, Vec3& averageColor) const;
    /// "count:x,y,z|x,y,z|...". None when the count is not met; both throw FormatError for what is not a number.
    static std::optional<std::vector<Vec3>> parseToVector3s(std::string_view text);
    static std::optional<Vec3> parseToVector3(std::string_view text);
    /// The platform's key.
    static constexpr std::string_view makeKey() { return "Andriod"; }

    /// Scale and bias of F0 over (n.v, roughness). Without it the shaders use a closed form, which is faster.
    Handle<engine::Texture2D> m_BRDF_LUT;
    bool m_use_custom_skybox_material = false;
    std::vector<ConfigText> envMapConfigs;

private:
    void Start() override;
    void FeedSkybox() const;
    void PublishReflection() const;
    void PublishDiffuse(const Vec3& averageColor) const;

    Handle<engine::ReflectionProbe> m_reflection_probe;
    Handle<engine::ReflectionProbe> m_cur_reflection_probe;
    Handle<engine::Cubemap> m_cur_env_map;
    std::vector<Vec3> m_EnvBasics;
    bool mDirty = true;
};
