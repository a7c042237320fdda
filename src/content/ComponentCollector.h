#pragma once

#include "core/Types.h"
#include "engine/audio/AudioSource.h"
#include "engine/graphics/EffectRenderers.h"
#include "engine/scene/Node.h"

#include <map>
#include <optional>

class VNAnimator;

/// The components of one kind on a node and its descendants, searched for at the first request.
template <class T>
class CollectedComponents {
public:
    const std::vector<Handle<T>>& Under(const Handle<Node>& node) {
        if (!m_found)
            m_found = node->GetComponentsInChildren<T>();
        return *m_found;
    }

private:
    std::optional<std::vector<Handle<T>>> m_found;
};

/// Remembers the components of its node and that node's descendants, and takes materials with it when it is destroyed.
/// A list is valid until Reset.
class ComponentCollector : public engine::Component {
public:
    const auto& particleSystems() { return _ParticleSystems.Under(node()); }
    const std::vector<Handle<VNAnimator>>& animators();
    const auto& audioSources() { return _AudioSources.Under(node()); }
    const auto& trailRenders() { return _TrailRenders.Under(node()); }
    const auto& spriteRenderers() { return _SpriteRenders.Under(node()); }

    /// Forgets what was collected, but for the trails.
    void Reset() {
        _ParticleSystems = {};
        _Animators = {};
        _AudioSources = {};
        _SpriteRenders = {};
    }

    void AddMaterialToDestroy(const Handle<engine::Material>& material) {
        _CreatedMaterials.try_emplace(material.id(), material);
    }

private:
    void OnDestroy() override { _CreatedMaterials.clear(); }

    CollectedComponents<engine::ParticleSystem> _ParticleSystems;
    CollectedComponents<VNAnimator> _Animators;
    CollectedComponents<engine::AudioSource> _AudioSources;
    CollectedComponents<engine::TrailRenderer> _TrailRenders;
    CollectedComponents<engine::SpriteRenderer> _SpriteRenders;
    std::map<std::uint64_t, Owned<engine::Material>> _CreatedMaterials;
};

/// The same for sprites alone.
class SpriteRendererCollector : public engine::Component {
public:
    const auto& spriteRenderers() { return _SpriteRenders.Under(node()); }
    void Reset() { _SpriteRenders = {}; }

private:
    CollectedComponents<engine::SpriteRenderer> _SpriteRenders;
};
