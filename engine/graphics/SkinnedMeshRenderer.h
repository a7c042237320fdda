#pragma once

#include "engine/graphics/Renderer.h"

#include <memory>

namespace engine {

namespace gl {
class Skin;
}

/// Draws a mesh deformed by its blend shapes and by up to four bones a vertex, which may be scaled unevenly. The GPU
/// skins it when the pose has changed, and every pass draws that result. Its own node stands in for a missing bone, and
/// places a mesh that has no weights.
class SkinnedMeshRenderer : public Renderer {
public:
    SkinnedMeshRenderer();
    ~SkinnedMeshRenderer() override;

    /// In the order of the mesh's bind poses.
    const std::vector<Handle<Node>>& bones() const { return m_bones; }
    void setBones(std::vector<Handle<Node>> bones) { m_bones = std::move(bones); }
    Handle<Node> rootBone() const { return m_rootBone; }
    void setRootBone(Handle<Node> bone) { m_rootBone = bone; }

    /// From 0 to 100, by the shape's index in the mesh.
    float GetBlendShapeWeight(int index) const;
    void SetBlendShapeWeight(int index, float weight);

    Bounds bounds() override;
    gl::Geometry PrepareGeometry() override;

private:
    void UpdatePalette();

    std::vector<Handle<Node>> m_bones;
    Handle<Node> m_rootBone;
    std::vector<float> m_shapeWeights;
    std::vector<Mat4> m_palette;
    std::unique_ptr<gl::Skin> m_skin;
};

} // namespace engine
