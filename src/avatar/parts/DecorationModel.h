#pragma once

#include "avatar/parts/AttachedSkeleton.h"

class AvatarDecorationData;

namespace engine {
class Material;
class SkinnedMeshRenderer;
} // namespace engine

/// What a decoration puts into the scene: its bones, its renderer, and that renderer's mesh and materials.
class DecorationModel {
public:
    /// The decoration must have a mesh and materials. What a failure leaves behind goes with Remove.
    void Show(const Handle<AvatarEx>& avatar, const AvatarDecorationData& decoration, const std::string& name);
    /// Destroys all of it at once.
    void Remove();

    const Handle<engine::SkinnedMeshRenderer>& renderer() const { return m_renderer; }
    const std::vector<Handle<engine::Material>>& materials() const { return m_materials; }

private:
    AttachedSkeleton m_skeleton;
    Handle<engine::SkinnedMeshRenderer> m_renderer;
    /// Remembered apart from the renderer, which may be destroyed first, along with the avatar.
    engine::AnyHandle m_mesh;
    std::vector<Handle<engine::Material>> m_materials;
};
