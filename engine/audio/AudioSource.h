#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace engine {

/// The place in the scene where a sound would be attached. The engine opens no audio device; a source keeps its state.
class AudioSource : public Component {
public:
    /// From 0 to 1.
    float volume() const { return m_volume; }
    void setVolume(float volume) { m_volume = Clamp01(volume); }

private:
    float m_volume = 1;
};

} // namespace engine
