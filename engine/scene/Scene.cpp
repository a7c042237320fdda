/*
 * Keeps the enlisted components and calls into them for the frame loop and for application events.
 * Each of the three update calls first drops empty handles, then starts what is due, then runs its
 * callback on the components that are running and started. The notices go instead to the
 * components on active nodes, running and started or not.
 */
#include "engine/scene/Scene.h"

#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace engine {

void Scene::Enlist(Component& component) {
    m_components.emplace_back(&component);
}

void Scene::FixedUpdate() {
    CallRunning(&Component::FixedUpdate, "Component.FixedUpdate");
}
void Scene::Update() {
    CallRunning(&Component::Update, "Component.Update");
}
void Scene::LateUpdate() {
    CallRunning(&Component::LateUpdate, "Component.LateUpdate");
}

void Scene::StartNewComponents() {
    // By index: a Start may add components, which start in the same pass.
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        Component* component = m_components[i].get();
        // The exchange comes last, so that a component that is not running keeps its Start for
        // later. The flag is set before the call, so a component is never started twice.
        if (component && component->m_running && !std::exchange(component->m_started, true))
            Log::Guard("Component.Start", [&] { component->Start(); });
    }
}

void Scene::CallRunning(void (Component::*callback)(), const char* name) {
    std::erase(m_components, nullptr);
    StartNewComponents();
    // The count is taken once: what a callback enlists waits for the next pass, which starts it
    // first.
    for (std::size_t i = 0, count = m_components.size(); i < count; ++i) {
        Component* component = m_components[i].get();
        if (component && component->m_running && component->m_started)
            Log::Guard(name, [&] { (component->*callback)(); });
    }
}

template <class Call>
void Scene::CallAwake(const char* name, Call call) {
    // A copy, since a callback may enlist components and so invalidate the vector's iterators.
    for (const Handle<Component>& component : std::vector(m_components)) {
        if (component && component->node() && component->node()->activeInHierarchy())
            Log::Guard(name, [&] { call(*component); });
    }
}

void Scene::NotifyFocus(bool hasFocus) {
    CallAwake("Component.OnApplicationFocus", [&](Component& component) { component.OnApplicationFocus(hasFocus); });
}

void Scene::NotifyPause(bool paused) {
    CallAwake("Component.OnApplicationPause", [&](Component& component) { component.OnApplicationPause(paused); });
}

void Scene::NotifyQuit() {
    CallAwake("Component.OnApplicationQuit", [](Component& component) { component.OnApplicationQuit(); });
}

} // namespace engine
