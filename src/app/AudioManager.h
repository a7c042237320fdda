#pragma once

#include "core/Types.h"

#include <array>
#include <map>

namespace engine {
class AudioSource;
}

enum class AudioLayerType { BGM, SE, Voice };

/// The scene's audio sources, ten to a layer. The module plays nothing through them; they are where sound would be
/// attached.
class AudioManager {
public:
    static constexpr int kSourcesPerLayer = 10;

    /// How a layer's sound would fade out.
    static constexpr float kFadeStepInterval = 0.03f;
    static constexpr float kFadeStepVolume = 0.05f;
    static constexpr float kVolumeDifferenceThreshold = 0.00001f;
    static constexpr const char* kFadeOutCallbackKey = "fadeOut";
    static constexpr bool FadesOut(AudioLayerType layer) { return layer == AudioLayerType::BGM; }

    static AudioManager& instance() { return Global<AudioManager>(); }
    /// Builds the layers, unless they exist.
    static void Initialize() { instance().Init(); }

    /// Sets each source of the layer to the layer's volume times its own.
    void ApplyVolume(AudioLayerType layer);

private:
    struct Source {
        Handle<engine::AudioSource> source;
        float ownVolume = 1;
    };

    void Init();

    Handle<Node> m_root;
    std::map<AudioLayerType, std::array<Source, kSourcesPerLayer>> m_sources;
};
