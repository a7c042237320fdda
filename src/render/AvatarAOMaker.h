#pragma once

#include "core/Types.h"

class AvatarEx;
namespace engine {
class Material;
}

/// What baking an avatar's ambient occlusion takes: the material, and whether hair or decorations have changed.
class AvatarAOMaker {
public:
    /// There is no material unless the basic resource bundle is loaded.
    void initMaker(const Handle<AvatarEx>& avatar);
    void uninitMaker() { *this = {}; }
    void setSourceDirty() { m_is_dirty = true; }

    const Handle<AvatarEx>& avatar() const { return m_avatar_ex; }
    const Handle<engine::Material>& makingMaterial() const { return m_making_material; }
    bool isDirty() const { return m_is_dirty; }

private:
    Handle<AvatarEx> m_avatar_ex;
    Owned<engine::Material> m_making_material;
    bool m_is_dirty = false;
};
