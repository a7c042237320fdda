/*
 * Keeps each renderer in a global list from OnEnable to OnDisable, and derives its world bounds
 * and geometry from its mesh and its node's matrix.
 */
#include "engine/graphics/Renderer.h"

#include "engine/base/Global.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/gl/MeshBuffers.h"
#include "engine/graphics/gl/RenderLists.h"
#include "engine/scene/Node.h"

namespace engine {

Handle<Material> Renderer::sharedMaterial() const {
    return m_materials.empty() ? nullptr : m_materials.front();
}

void Renderer::setSharedMaterial(Handle<Material> material) {
    if (m_materials.empty())
        m_materials.emplace_back();
    m_materials.front() = material;
}

Handle<Material> Renderer::material() {
    // Copies only when the slot holds something other than the earlier copy. Repeated calls thus
    // return one object, a shared material set later is copied anew, and an empty slot gives null.
    if (const Handle<Material> shared = sharedMaterial(); shared && shared != m_ownMaterial) {
        m_ownMaterial = Create<Material>(shared);
        setSharedMaterial(m_ownMaterial);
    }
    return sharedMaterial();
}

Bounds Renderer::bounds() {
    // Without a mesh, default bounds are transformed instead.
    return (m_mesh ? m_mesh->bounds() : Bounds()).Transformed(node()->localToWorldMatrix());
}

gl::Geometry Renderer::PrepareGeometry() {
    return {&m_mesh->buffers(), node()->localToWorldMatrix()};
}

void Renderer::OnEnable() {
    Global<gl::RenderLists>().renderers.emplace_back(this);
}
void Renderer::OnDisable() {
    std::erase(Global<gl::RenderLists>().renderers, Handle<Renderer>(this));
}

} // namespace engine
