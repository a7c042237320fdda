/*
 * Creates a fixed set of audio sources for each layer under one root node and gives them their
 * volumes.
 */
#include "app/AudioManager.h"

#include "core/SceneObjectUtil.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/Node.h"

namespace {

struct Layer {
    AudioLayerType type;
    const char* name;
    float volume;
};

// In the order of AudioLayerType, whose value ApplyVolume uses as the index.
constexpr std::array kLayers{
    Layer{AudioLayerType::BGM, "BGM", 0.6f},
    Layer{AudioLayerType::SE, "SE", 1.0f},
    Layer{AudioLayerType::Voice, "Voice", 0.9f},
};

} // namespace

void AudioManager::Init() {
    // The root marks the layers as built, so a repeated call adds no second set.
    if (m_root)
        return;
    Log::Info("TRVX AudioManager.Init");
    m_root = Node::Create("__MusicRoot_");
    for (const Layer& layer : kLayers) {
        for (Source& entry : m_sources[layer.type]) {
            entry = {GameKit::SceneObjectUtil::CreateSceneObject<engine::AudioSource>(m_root, layer.name)};
            SceneObjectExtensions::SetIndex(entry.source->node(), "");
        }
        // After the loop, as each source of the layer must exist.
        ApplyVolume(layer.type);
    }
}

void AudioManager::ApplyVolume(AudioLayerType layer) {
    // A BGM source with an own volume of 0.5 plays at 0.6 x 0.5 = 0.3.
    for (const Source& entry : m_sources.at(layer))
        entry.source->setVolume(kLayers.at(static_cast<std::size_t>(layer)).volume * entry.ownVolume);
}
