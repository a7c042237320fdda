#pragma once

#include "engine/graphics/Camera.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/gl/Pipeline.h"

namespace engine::gl {

/// The draws of one render of a camera: culled, posed and sorted. It points into the scene, which must not change
/// meanwhile.
class DrawList {
public:
    /// `replacement` may be null.
    DrawList(const Camera& camera, const View& view, Effect* replacement, std::string_view tag);

    void DrawOpaque() const;
    void DrawTransparent() const;

private:
    struct Item {
        const Material* material;
        const PropertyBlock* properties;
        Geometry geometry;
        int subMesh;
        float depth;
        std::span<const Mat4> instances;
    };

    void AddRenderer(Renderer& renderer);
    bool DrawsPass(const Material& material, int pass) const;
    bool Draws(const Handle<Material>& material) const;
    Effect& EffectFor(const Material& material) const { return m_replacement ? *m_replacement : *material.effect(); }
    float DepthOf(const Vec3& point) const { return -TransformPoint(m_worldToView, point).z; }
    void Draw(bool transparent) const;

    Mat4 m_worldToView;
    Mat4 m_worldToClip;
    Effect* m_replacement;
    std::string_view m_tag;
    std::string_view m_keyword;
    std::vector<Item> m_items;
};

} // namespace engine::gl
