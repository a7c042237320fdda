#pragma once

#include "core/Types.h"
#include "engine/scene/Node.h"

#include <optional>
#include <string>
#include <typeinfo>

namespace GameKit::SceneObjectUtil {

/// The name of a class without its namespaces.
std::string ShortTypeName(const std::type_info& type);

/// The node keeps its local placement.
inline void BelongToParentSceneObject(const Handle<Node>& clone, const Handle<Node>& parent) {
    clone->SetParent(parent, false);
}

/// A new node with a `T` on it. Without a name it is named after `T`.
template <class T>
Handle<T> CreateSceneObject(const Handle<Node>& parent = {}, const std::optional<std::string>& name = {}) {
    const Handle<Node> node = Node::Create(name ? *name : ShortTypeName(typeid(T)));
    const Handle<T> component = node->AddComponent<T>();
    if (parent)
        BelongToParentSceneObject(node, parent);
    return component;
}

} // namespace GameKit::SceneObjectUtil

/// A text by which a node can be told from its like.
class SceneObjectIndex : public engine::Component {
public:
    std::string Index;
};

namespace SceneObjectExtensions {

inline void SetIndex(const Handle<Node>& node, std::string index) {
    node->GetOrAddComponent<SceneObjectIndex>()->Index = std::move(index);
}

} // namespace SceneObjectExtensions

/// The base of a component `T` of which the scene has one.
template <class T>
class SingletonSceneObject : public engine::Component {
public:
    /// The first `T` in the scene, or else a new one on a node of its own.
    static Handle<T> SharedInstance() {
        Handle<T>& instance = Global<Slot>().instance;
        if (!instance)
            instance = Node::FindComponentInScene<T>();
        if (!instance)
            instance = GameKit::SceneObjectUtil::CreateSceneObject<T>();
        return instance;
    }

private:
    struct Slot {
        Handle<T> instance;
    };
};
