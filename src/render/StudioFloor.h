#pragma once

#include "render/DrivenRender.h"

namespace engine {
class Mesh;
class Renderer;
} // namespace engine

/// Grounds what stands about the origin: an invisible floor at y = 0 that darkens the background with a soft shadow.
/// The shadow is worked out from shadow map 0, which must be a directional light's, into one small texture. Without
/// that map the floor casts no shade but still shows the mirrored scene.
class StudioFloor : public DrivenRender {
public:
    /// Read when the floor starts.
    float halfSize = 1;
    /// How dark the light's shadow is at its root, and the distance from its caster at which it has faded out.
    float castStrength = 0.3f;
    float castReach = 1.5f;
    /// The same for the shade around whatever touches the floor.
    float contactStrength = 0.8f;
    float contactReach = 0.2f;
    /// The share of the mirrored scene that the floor adds, where a mirror pass publishes one.
    float reflection = 0;
    /// When set, the floor works out no shade and shows whatever its material's _MainTex holds, a pre-rendered shadow
    /// for instance: black is full shadow, white none.
    bool shadeGiven = false;

    /// Made when the floor starts; none before.
    Handle<engine::Material> floorMaterial() const { return m_floorMaterial; }
    /// The shade last worked out, in the floor's texture coordinates: x along u, z along v.
    Handle<engine::RenderTexture> shade() const { return m_shade; }
    /// The box of the floor in the world, which no renderer of the scene's shows, since the floor draws itself; none
    /// before it starts.
    std::optional<engine::Bounds> bounds() const;

    bool DRRenderEnabled() const override;
    void DROneOffUpdate(const DRRenderParams& params) override;
    void DROneOffRender(const DRRenderParams& params) override;

private:
    void Start() override;
    void OnDestroy() override;

    Handle<engine::Renderer> m_renderer;
    Owned<engine::Mesh> m_mesh;
    Owned<engine::Material> m_floorMaterial;
    Owned<engine::Material> m_shadeMaterial;
    Owned<engine::RenderTexture> m_shade;
};
