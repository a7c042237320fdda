#pragma once

#include "engine/base/Object.h"

#include <cstdint>
#include <vector>

namespace engine {

class Component;
class Node;

/// The engine's own record of the root nodes and of the components that the frame loop calls.
class Scene {
public:
    std::vector<Handle<Node>> roots;
    std::uint64_t hierarchyRevision = 0;

    void Enlist(Component& component);

    void FixedUpdate();
    void Update();
    void LateUpdate();
    void NotifyFocus(bool hasFocus);
    void NotifyPause(bool paused);
    void NotifyQuit();

private:
    void StartNewComponents();
    void CallRunning(void (Component::*callback)(), const char* name);
    template <class Call>
    void CallAwake(const char* name, Call call);

    std::vector<Handle<Component>> m_components;
};

} // namespace engine
