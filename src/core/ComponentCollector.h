#pragma once

#include "core/Types.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/Node.h"

#include <any>
#include <map>
#include <typeindex>

namespace engine {
class Material;
}

/// Remembers the components of its node and that node's descendants, and takes materials with it when it is destroyed.
class ComponentCollector : public engine::Component {
public:
    /// Searched for once; the list is valid until Reset.
    template <class T>
    const std::vector<Handle<T>>& collected() {
        std::any& list = m_lists[typeid(T)];
        if (!list.has_value())
            list = node()->GetComponentsInChildren<T>();
        return std::any_cast<const std::vector<Handle<T>>&>(list);
    }
    const std::vector<Handle<engine::AudioSource>>& audioSources() { return collected<engine::AudioSource>(); }

    /// Forgets what was collected.
    void Reset() { m_lists.clear(); }

    void AddMaterialToDestroy(const Handle<engine::Material>& material) {
        _CreatedMaterials.try_emplace(material.id(), material);
    }

private:
    void OnDestroy() override { _CreatedMaterials.clear(); }

    std::map<std::type_index, std::any> m_lists;
    std::map<std::uint64_t, Owned<engine::Material>> _CreatedMaterials;
};
