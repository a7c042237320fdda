/*
 * Draws a square floor that shows itself only in frames where it has shade or a reflection to add.
 * Start builds the quad, the small shade texture and two materials, then registers with the render
 * driver. DROneOffUpdate hides the renderer, and DROneOffRender fills the shade texture when
 * shadow map 0 is on and shows the renderer again. One material writes the shade texture and the
 * other reads it.
 */
#include "render/StudioFloor.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Renderer.h"
#include "engine/scene/Node.h"
#include "render/CustomLightDefaultTextureProvider.h"
#include "render/PlatformRenderDriver.h"

using engine::Create, engine::Material, engine::Shader;

namespace {

/// After the shadow maps.
constexpr int kPriority = -9650;
constexpr int kShadeSize = 96;

} // namespace

void StudioFloor::Start() {
    const float h = halfSize;
    m_mesh = Create<engine::Mesh>();
    m_mesh->setVertices(std::vector<Vec3>{{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}});
    // Here u = (x + h) / 2h and v = (z + h) / 2h, so the origin falls on (0.5, 0.5) whatever the
    // size.
    m_mesh->setUv(0, std::vector<Vec2>{{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    m_mesh->SetTriangles(std::vector<std::int32_t>{0, 1, 2, 0, 2, 3});

    m_shade = Create<engine::RenderTexture>(
        engine::RenderTextureDesc{.width = kShadeSize, .height = kShadeSize, .format = engine::TextureFormat::R8});
    m_shadeMaterial = Create<Material>(Shader::Find("Corvanta/Studio/FloorShade"));
    m_shadeMaterial->SetFloat("_HalfSize", h);
    m_floorMaterial = Create<Material>(Shader::Find("Corvanta/Studio/Floor"));
    m_floorMaterial->SetTexture("_MainTex", m_shade);

    m_renderer = node()->AddComponent<engine::MeshRenderer>();
    m_renderer->setSharedMesh(m_mesh);
    m_renderer->setSharedMaterial(m_floorMaterial);
    // Off until DROneOffRender has something for it to show.
    m_renderer->setEnabled(false);
    PlatformRenderDriver::getInstance()->registerDrivenRender(kPriority, this);
}

void StudioFloor::OnDestroy() {
    m_mesh.Reset();
    m_floorMaterial.Reset();
    m_shadeMaterial.Reset();
    m_shade.Reset();
}

std::optional<engine::Bounds> StudioFloor::bounds() const {
    // m_renderer is set in Start, so it is null before that.
    if (!m_renderer)
        return std::nullopt;
    return m_renderer->bounds();
}

bool StudioFloor::DRRenderEnabled() const {
    return isActiveAndEnabled();
}

void StudioFloor::DROneOffUpdate(const DRRenderParams& /*params*/) {
    m_renderer->setEnabled(false);
}

void StudioFloor::DROneOffRender(const DRRenderParams& /*params*/) {
    if (shadeGiven) {
        // _MainTex is left alone on this path, so a texture set through floorMaterial() stays.
        m_floorMaterial->SetFloat("_Reflection", 0);
        m_renderer->setEnabled(true);
        return;
    }
    const bool shade = Shader::globals().IsKeywordEnabled("_KEYWORD_CUSTOM_SHADOW_MAP0");
    // DROneOffUpdate has already hidden the renderer, so returning here leaves the floor undrawn.
    if (!shade && reflection <= 0)
        return;
    if (shade) {
        m_shadeMaterial->SetVector("_Shade", {castStrength, contactStrength, castReach, contactReach});
        engine::Graphics::Blit(nullptr, m_shade, m_shadeMaterial);
    }
    // White means no shadow. Without it, a floor that only reflects would still show the shade of
    // an earlier frame.
    m_floorMaterial->SetTexture("_MainTex", shade ? Handle<engine::Texture>(m_shade)
                                                  : CustomLightDefaultTextureProvider::takeARGB32White());
    m_floorMaterial->SetFloat("_Reflection", reflection);
    m_renderer->setEnabled(true);
}
