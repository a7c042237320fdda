/*
 * Builds a closed tube mesh once, in Start, and from then on only shows, tints and moves it.
 * LateUpdate follows the light's rotation, the `through` point and the colour in each frame,
 * whereas radius, spread and length count only at the moment Start reads them. The mesh and the
 * material belong to the component and are released in OnDestroy.
 */
#include "render/LightBeam.h"

#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Shader.h"
#include "engine/scene/Node.h"
#include "render/CustomLight.h"

#include <numbers>

namespace {

/// The tube along +z, centred on the origin, with flat caps, so that every ray that enters it leaves it again.
Owned<engine::Mesh> MakeTube(float nearRadius, float farRadius, float length) {
    std::vector<Vec3> points;
    std::vector<Vec3> normals;
    std::vector<std::int32_t> triangles;
    const auto add = [&](const Vec3& point, const Vec3& normal) {
        points.push_back(point);
        normals.push_back(normal);
        return static_cast<std::int32_t>(points.size() - 1);
    };
    // Front faces wind about the outward normal.
    const auto face = [&](std::int32_t a, std::int32_t b, std::int32_t c, const Vec3& outward) {
        // Callers may give the corners in either order: if the cross product points inwards, the
        // last two are swapped. Corners (0,0,0), (1,0,0), (0,1,0) give +z, so for the near cap,
        // whose outward side is -z, they are stored as a, c, b.
        const Vec3 normal = glm::cross(points[b] - points[a], points[c] - points[a]);
        triangles.insert(triangles.end(),
                         {a, glm::dot(normal, outward) > 0 ? b : c, glm::dot(normal, outward) > 0 ? c : b});
    };
    const float half = length / 2;
    // How much the radius grows per unit of length: 0.1 / 4 = 0.025 with the default settings. The
    // length must not be zero.
    const float slope = (farRadius - nearRadius) / length;
    const std::int32_t nearCentre = add({0, 0, -half}, {0, 0, -1});
    const std::int32_t farCentre = add({0, 0, half}, {0, 0, 1});
    // Each segment adds four side and four cap vertices of its own, because sides and caps need
    // different normals at the same place. With the two centres, 32 segments make 258 vertices.
    for (int i = 0; i < LightBeam::kSegments; ++i) {
        const auto around = [&](int step) {
            const float angle = 2 * std::numbers::pi_v<float> * static_cast<float>(step) / LightBeam::kSegments;
            return Vec2(std::cos(angle), std::sin(angle));
        };
        const Vec2 a = around(i);
        const Vec2 b = around(i + 1);
        const auto side = [&](const Vec2& at, float radius, float z) {
            // The wall runs along (at * slope, 1), and its dot product with (at, -slope) is slope
            // - slope = 0, so this normal stands square to the widening wall.
            return add({at * radius, z}, glm::normalize(Vec3(at, -slope)));
        };
        const std::int32_t a0 = side(a, nearRadius, -half), b0 = side(b, nearRadius, -half);
        const std::int32_t a1 = side(a, farRadius, half), b1 = side(b, farRadius, half);
        // Points out through the middle of the segment; only its sign against the face normal
        // matters, so it needs no normalizing.
        const Vec3 outward = Vec3((a + b) * 0.5f, 0);
        face(a0, b0, b1, outward);
        face(a0, b1, a1, outward);
        face(nearCentre, add(Vec3(b * nearRadius, -half), {0, 0, -1}), add(Vec3(a * nearRadius, -half), {0, 0, -1}),
             {0, 0, -1});
        face(farCentre, add(Vec3(a * farRadius, half), {0, 0, 1}), add(Vec3(b * farRadius, half), {0, 0, 1}),
             {0, 0, 1});
    }
    auto mesh = engine::Create<engine::Mesh>();
    mesh->setVertices(std::move(points));
    mesh->setNormals(std::move(normals));
    mesh->SetTriangles(std::move(triangles));
    return mesh;
}

} // namespace

const SettingFields<LightBeam>& LightBeam::settingFields() {
    using Self = LightBeam;
    // Allocated once and never freed, so the reference stays valid even while other statics are
    // destroyed at exit.
    static const auto& kFields = *new SettingFields<Self>(SettingFields<Self>()
                                                              .with("through", &Self::through)
                                                              .with("radius", &Self::radius)
                                                              .with("spread", &Self::spread)
                                                              .with("length", &Self::length)
                                                              .with("color", &Self::color));
    return kFields;
}

void LightBeam::Start() {
    m_mesh = MakeTube(radius, radius + spread, length);
    m_material = engine::Create<engine::Material>(engine::Shader::Find("Corvanta/Studio/LightBeam"));
    m_renderer = node()->AddComponent<engine::MeshRenderer>();
    m_renderer->setSharedMesh(m_mesh);
    m_renderer->setSharedMaterial(m_material);
    // Sets visibility, tint and place at once rather than waiting for the next update.
    LateUpdate();
}

void LightBeam::LateUpdate() {
    const CustomLight* shining = light.get();
    // Comes before the early return, so that a beam whose light is gone is hidden.
    m_renderer->setEnabled(shining && shining->isActiveAndEnabled() && shining->hasVolumeLight());
    if (!shining)
        return;
    m_material->SetColor("_Color", color);
    // The mesh is centred on its origin, so the node's position is the middle of the beam.
    node()->setPosition(through);
    node()->setRotation(shining->node()->rotation());
}

void LightBeam::OnDestroy() {
    m_mesh.Reset();
    m_material.Reset();
}
