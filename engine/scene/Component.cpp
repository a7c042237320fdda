/*
 * Turns changes of node activity and of the enabled flag into lifecycle callbacks. SyncActivity
 * compares the state now called for with the stored flags, so repeated calls without a change do
 * nothing.
 */
#include "engine/scene/Component.h"

#include "engine/base/Global.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace engine {

void Component::setEnabled(bool enabled) {
    m_enabled = enabled;
    SyncActivity();
}

void Component::SyncActivity() {
    // Asked anew after Awake, which may disable or destroy the component.
    const auto isActive = [this] { return !isDestroyed() && m_node && m_node->activeInHierarchy(); };

    // The flag is set before Awake runs, so a nested call from there cannot wake the component
    // twice.
    if (isActive() && !std::exchange(m_awake, true)) {
        Global<Scene>().Enlist(*this);
        Log::Guard("Component.Awake", [this] { Awake(); });
    }

    const bool running = m_enabled && isActive();
    if (std::exchange(m_running, running) == running)
        return;
    if (running)
        Log::Guard("Component.OnEnable", [this] { OnEnable(); });
    else
        Log::Guard("Component.OnDisable", [this] { OnDisable(); });
}

void Component::Release() {
    // For a component already marked destroyed this runs a pending OnDisable, which thus comes
    // before OnDestroy.
    SyncActivity();
    if (m_awake)
        Log::Guard("Component.OnDestroy", [this] { OnDestroy(); });
    if (m_node)
        std::erase(m_node->m_components, Handle<Component>(this));
}

} // namespace engine
