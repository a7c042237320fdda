#pragma once

#include "core/SettingFields.h"
#include "core/Types.h"
#include "engine/scene/Component.h"

class CustomLight;
namespace engine {
class Material;
class Mesh;
class MeshRenderer;
} // namespace engine

/// A shaft of light in the air: a closed, slightly widening tube along a light's axis through a point, drawn with a
/// material that glows with the length of the view ray inside it (see CustomLightScreenVolumeLightGenerator). It shows
/// while its light lives and has a volume light.
class LightBeam : public engine::Component {
public:
    static const SettingFields<LightBeam>& settingFields();

    Handle<CustomLight> light;
    /// The middle of the tube, in the world.
    Vec3 through{0, 1, 0};
    float radius = 0.2f;
    /// How much wider the far end is than the end towards the light.
    float spread = 0.1f;
    float length = 4;
    /// A tint of the light's colour; its brightness is the beam's strength.
    Color color{0.1f, 0.1f, 0.1f, 1};

    static constexpr int kSegments = 32;

private:
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

    Owned<engine::Mesh> m_mesh;
    Owned<engine::Material> m_material;
    Handle<engine::MeshRenderer> m_renderer;
};
