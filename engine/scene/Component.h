#pragma once

#include "engine/base/Object.h"
#include "engine/base/Task.h"

namespace engine {

class Node;

/// Behaviour attached to a node, made by Node::AddComponent.
///
/// Awake runs when the node is first active, OnEnable whenever the component becomes active and enabled, and Start
/// before its first update. Components are called in the order in which they woke. An error that leaves a
/// callback is logged, and the frame goes on.
class Component : public Object {
public:
    /// Not yet set in the constructor; use Awake.
    const Handle<Node>& node() const { return m_node; }

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const { return m_running; }

    /// The task stops when the component is destroyed or its node is deactivated.
    TaskHandle StartTask(Task task) { return engine::StartTask(Handle<Component>(this), std::move(task)); }
    void StopAllTasks() { StopTasks(Handle<Component>(this)); }

protected:
    Component() = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    /// Only for a component that has woken.
    virtual void OnDestroy() {}

    virtual void OnApplicationFocus(bool /*hasFocus*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

private:
    friend class Node;
    friend class Scene;

    void Release() final;
    /// Runs the callbacks that a change of the node's activity or of the enabled flag calls for.
    void SyncActivity();

    Handle<Node> m_node;
    bool m_enabled = true;
    bool m_awake = false;
    bool m_running = false;
    bool m_started = false;
};

} // namespace engine
