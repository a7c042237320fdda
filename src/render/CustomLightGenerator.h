#pragma once

#include "core/Types.h"

class CustomLight;
namespace engine {
class Component;
}

/// In the order in which the light manager updates them. It holds any number of shadow maps and one of each other kind.
enum class GeneratorKind {
    EnvMap,
    GPass,
    ScreenPass,
    ScreenAO,
    ShadowMap,
    ScreenShadow,
    ScreenFakeReflection,
    ScreenVolumeLight,
    GIRuntimeLPV,
    GIRuntimeOptimizational,
    SSSRuntime,
    ScreenSpaceReflection,
};

struct GeneratorTraits {
    /// Names the kind in the log of a failed frame.
    const char* field;
    const char* refusalWarning;
    /// Whether a new light manager looks for one below its node.
    bool enquired;
};

inline constexpr std::size_t kGeneratorKindCount = 12;
const GeneratorTraits& TraitsOf(GeneratorKind kind);

/// What the light manager has decided for a frame.
struct LightingFrame {
    /// The light with the best claim to the shadow, whether or not shadows are on.
    Handle<CustomLight> chosenLight;
    /// There is such a light, and shadows are on.
    bool shadow = false;
};

/// A component that also derives from this can be held and updated by the light manager.
class CustomLightGenerator {
public:
    virtual ~CustomLightGenerator() = default;

    GeneratorKind kind() const { return m_kind; }
    /// Registers with the light manager when the component is active and enabled.
    void youCanRegisterAtThisTime();

    /// Once a frame, after the scene's updates.
    virtual void updateGenerator(const LightingFrame& frame) = 0;
    /// For the generators whose light camera follows the avatar.
    virtual void setCameraTargetRoot(Handle<Node> /*root*/) {}
    /// For the generators whose images belong to the main view: false hides them from the materials until the generator
    /// next draws.
    virtual void setScreenImagesValid(bool /*valid*/) {}

protected:
    explicit CustomLightGenerator(GeneratorKind kind) : m_kind(kind) {}

private:
    GeneratorKind m_kind;
};
