#pragma once

#include "engine/graphics/PropertyBlock.h"
#include "engine/scene/Component.h"

#include <vector>

namespace engine {

class Material;
class Mesh;
namespace gl {
struct Geometry;
}

/// Shows a mesh to the cameras whose masks have its node's layer. Material i draws sub-mesh i; further materials draw
/// the last sub-mesh again, and an empty slot draws nothing. A renderer owns neither its mesh nor its materials.
class Renderer : public Component {
public:
    const Handle<Mesh>& sharedMesh() const { return m_mesh; }
    void setSharedMesh(Handle<Mesh> mesh) { m_mesh = mesh; }

    const std::vector<Handle<Material>>& sharedMaterials() const { return m_materials; }
    void setSharedMaterials(std::vector<Handle<Material>> materials) { m_materials = std::move(materials); }
    /// The first slot.
    Handle<Material> sharedMaterial() const;
    void setSharedMaterial(Handle<Material> material);
    /// Puts a copy of the first material in its slot, once, and returns it. This copy is destroyed with the renderer.
    Handle<Material> material();

    /// Values that override the materials' for this renderer alone.
    PropertyBlock& propertyBlock() { return m_properties; }

    /// In the world, as posed now.
    virtual Bounds bounds();
    /// The vertices to draw and their place in the world. Needs a mesh.
    virtual gl::Geometry PrepareGeometry();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Handle<Mesh> m_mesh;
    std::vector<Handle<Material>> m_materials;
    Owned<Material> m_ownMaterial;
    PropertyBlock m_properties;
};

/// Draws its mesh as it is, placed by its node.
class MeshRenderer : public Renderer {};

} // namespace engine
