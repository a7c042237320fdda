#pragma once

#include "engine/base/Object.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

/// A node's place relative to its parent.
struct LocalTransform {
    Vec3 position{0};
    Quat rotation = kNoRotation;
    Vec3 scale{1};
};

/// A node's world matrix and rotation, worked out from its parent's and its local transform when read after a change.
struct WorldTransform {
    /// The matrix by its columns, less its last row, which is (0, 0, 0, 1): three of rotation and scale, then the
    /// translation.
    Vec3 columns[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    /// The parent's rotation times the local one.
    Quat rotation = kNoRotation;
    /// Changes whenever the matrix is worked out anew.
    std::uint64_t revision = 0;
    /// The node or one above it has changed since; then so are all below it.
    bool stale = true;

    Mat4 matrix() const { return {Vec4(columns[0], 0), Vec4(columns[1], 0), Vec4(columns[2], 0), Vec4(columns[3], 1)}; }
};

class NodeBatch;

/// A scene object with its transform, children and components. Destroying it destroys those too.
class Node final : public Object {
public:
    /// A new active node with the identity as its local transform.
    static Handle<Node> Create(std::string name = {}, const Handle<Node>& parent = {});
    /// The first active node of that name; "a/b" names a child of any "a", "/a/b" of a root "a".
    static Handle<Node> FindInScene(std::string_view path);
    static Handle<Node> FindWithTag(std::string_view tag);
    /// The first `T` on an active node.
    template <class T>
    static Handle<T> FindComponentInScene();
    static std::vector<Handle<Node>> roots();
    /// Changes whenever a node is made, destroyed or given another parent, so that whoever keeps nodes in an order of
    /// their own knows when to look again.
    static std::uint64_t hierarchyRevision();

    /// Gives each node its local transform and works out their world matrices in one pass, in the order given: a
    /// node's parent comes before it or is not among them. Rotations must be unit quaternions. Other nodes below them
    /// are brought up to date when they are next read.
    static void SetLocalTransforms(std::span<Node* const> nodes, std::span<const LocalTransform> transforms);

    /// Use Create.
    explicit Node(std::string name) : Object(std::move(name)) {}

    /// 0 to 31. Cameras choose what they draw by layer; children do not inherit it.
    int layer() const { return m_layer; }
    void setLayer(int layer);
    const std::string& tag() const { return m_tag; }
    void setTag(std::string tag) { m_tag = std::move(tag); }

    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const { return m_activeInHierarchy; }
    void SetActive(bool active);

    // Hierarchy

    const Handle<Node>& parent() const { return m_parent; }
    /// Makes this the last child of `parent`, or a root. Keeps either its world or its local placement.
    void SetParent(Handle<Node> parent, bool worldPositionStays = true);
    /// Copy the list before a loop that may change the hierarchy.
    const std::vector<Handle<Node>>& children() const { return m_children; }
    /// The descendant at a slash-separated path of names, active or not.
    Handle<Node> Find(std::string_view path);
    /// True for `ancestor` itself too.
    bool IsChildOf(const Handle<Node>& ancestor) const;

    // Transform

    const Vec3& localPosition() const { return m_local->position; }
    const Quat& localRotation() const { return m_local->rotation; }
    const Vec3& localScale() const { return m_local->scale; }
    Vec3 localEulerAngles() const { return EulerAngles(m_local->rotation); }
    void setLocalPosition(const Vec3& position) {
        m_local->position = position;
        Invalidate();
    }
    /// A rotation that is of unit length up to rounding is kept as it is, so that a placement read and set again
    /// stays the same to the bit.
    void setLocalRotation(const Quat& rotation) {
        constexpr float kRounding = 8 * std::numeric_limits<float>::epsilon();
        m_local->rotation =
            std::abs(glm::dot(rotation, rotation) - 1) <= kRounding ? rotation : glm::normalize(rotation);
        Invalidate();
    }
    void setLocalScale(const Vec3& scale) {
        m_local->scale = scale;
        Invalidate();
    }
    void setLocalEulerAngles(const Vec3& degrees) { setLocalRotation(Euler(degrees)); }

    Vec3 position() const { return world().columns[3]; }
    /// The parent's rotation times the local one, kept with the world matrix.
    Quat rotation() const { return world().rotation; }
    Vec3 eulerAngles() const { return EulerAngles(rotation()); }
    /// The world scale along the node's own axes; only an approximation under a sheared parent.
    Vec3 lossyScale() const;
    void setPosition(const Vec3& position);
    void setRotation(const Quat& rotation);
    void setEulerAngles(const Vec3& degrees) { setRotation(Euler(degrees)); }

    /// The world position and rotation that the node would have with `localRotation`, a unit quaternion, in place of
    /// its own: the same bits as setting it and reading them, without setting anything.
    std::pair<Vec3, Quat> WorldPoseWith(const Quat& localRotation) const;

    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }
    Vec3 forward() const { return rotation() * kForward; }
    void LookAt(const Vec3& target, const Vec3& worldUp = kUp);

    Mat4 localToWorldMatrix() const { return world().matrix(); }
    /// Changes whenever the world matrix is worked out anew, so that whoever keeps what follows from it knows when to
    /// look again.
    std::uint64_t worldRevision() const { return world().revision; }
    Mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }
    Vec3 TransformPoint(const Vec3& point) const { return engine::TransformPoint(localToWorldMatrix(), point); }
    Vec3 InverseTransformPoint(const Vec3& point) const { return engine::TransformPoint(worldToLocalMatrix(), point); }
    /// Directions are only rotated.
    Vec3 TransformDirection(const Vec3& direction) const { return rotation() * direction; }
    Vec3 InverseTransformDirection(const Vec3& direction) const { return glm::conjugate(rotation()) * direction; }

    // Components

    const std::vector<Handle<Component>>& components() const { return m_components; }

    /// On an active node the component wakes and is enabled before this returns.
    template <class T, class... Args>
    Handle<T> AddComponent(Args&&... args) {
        const Handle<T> component = engine::Create<T>(std::forward<Args>(args)...);
        Attach(component);
        return component;
    }

    template <class T>
    Handle<T> GetComponent() const {
        for (const Handle<Component>& component : m_components) {
            if (T* match = dynamic_cast<T*>(component.get()))
                return match;
        }
        return {};
    }

    template <class T>
    Handle<T> GetOrAddComponent() {
        const Handle<T> existing = GetComponent<T>();
        return existing ? existing : AddComponent<T>();
    }

    /// Of this node and its descendants, depth first.
    template <class T>
    std::vector<Handle<T>> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<Handle<T>> found;
        for (Component* component : ComponentsInSubtree(includeInactive)) {
            if (T* match = dynamic_cast<T*>(component))
                found.emplace_back(match);
        }
        return found;
    }

    template <class T>
    Handle<T> GetComponentInChildren(bool includeInactive = false) const {
        const std::vector<Handle<T>> found = GetComponentsInChildren<T>(includeInactive);
        return found.empty() ? Handle<T>() : found.front();
    }

private:
    friend class Component;
    friend class NodeBatch;

    void Release() override;
    void Attach(const Handle<Component>& component);
    void Link(const Handle<Node>& parent);
    void Unlink();
    void UpdateActivity();
    std::vector<Component*> ComponentsInSubtree(bool includeInactive) const;

    /// A stale node's descendants are stale too, which ends the walk early.
    void Invalidate() {
        if (!m_world->stale)
            InvalidateSubtree();
    }
    void InvalidateSubtree();
    const WorldTransform& world() const {
        if (m_world->stale)
            UpdateWorld();
        return *m_world;
    }
    void UpdateWorld() const;
    /// Keeps the transform in the node itself again, as it stands in the batch's arrays.
    void Unbind();

    LocalTransform m_ownLocal;
    WorldTransform m_ownWorld;
    /// The node's own transform, or its entries in the arrays of the batch that poses it.
    LocalTransform* m_local = &m_ownLocal;
    WorldTransform* m_world = &m_ownWorld;
    /// The values of hierarchyRevision when the node last got another parent or was taken by another batch, and when
    /// it last gained or lost a child.
    std::uint64_t m_parentLinked = 0;
    std::uint64_t m_childrenLinked = 0;
    /// Only while SetLocalTransforms runs: whether it has yet to reach this node.
    bool m_awaitingTransform = false;

    bool m_activeSelf = true;
    bool m_activeInHierarchy = true;
    int m_layer = 0;
    std::string m_tag;
    Handle<Node> m_parent;
    std::vector<Handle<Node>> m_children;
    std::vector<Handle<Component>> m_components;
};

/// Nodes that are given their local transforms together frame after frame. The batch keeps their local and world
/// transforms in arrays of its own, which the nodes read and their setters write for as long as the batch lives, and
/// works out the links that SetLocalTransforms looks up for each of them once: the parent among them, and the children
/// that are not among them and so are told to work their world matrices out anew.
class NodeBatch {
public:
    NodeBatch() = default;
    /// In the order that SetLocalTransforms takes. `above` are other nodes whose parents decided that order, such as
    /// the ancestors of the first nodes. Takes the nodes from any batch that had them, which is then no longer current.
    explicit NodeBatch(std::vector<Node*> nodes, std::span<Node* const> above = {});
    NodeBatch(NodeBatch&& other) noexcept { Swap(other); }
    NodeBatch& operator=(NodeBatch other) noexcept {
        Swap(other);
        return *this;
    }
    /// The nodes that it still holds keep their transforms as they stand.
    ~NodeBatch();

    std::span<Node* const> nodes() const { return m_nodes; }
    /// Whether, since the batch was made, none of its nodes has been destroyed, given another parent, or gained or lost
    /// a child, and none of `above` has been destroyed or given another parent. Nodes made, destroyed or moved
    /// elsewhere leave it current. Allocates nothing.
    bool current() const;
    /// The same as SetLocalTransforms over the nodes, to the bit, while the batch is current. Writes only the batch's
    /// own arrays and the children that it tells.
    void Set(std::span<const LocalTransform> transforms);
    /// The nodes' local transforms, in their order, while the batch is current.
    std::span<const LocalTransform> locals() const { return m_locals; }

private:
    void Swap(NodeBatch& other) noexcept;

    struct Watched {
        Handle<Node> node;
        std::uint64_t parentLinked = 0;
        std::uint64_t childrenLinked = 0;
        bool children = false;
    };

    std::vector<Node*> m_nodes;
    std::vector<LocalTransform> m_locals;
    std::vector<WorldTransform> m_worlds;
    /// The index of each node's parent among them, if it comes before the node; else -1, and the parent is in
    /// m_outsideParents at the node's index, if it has one.
    std::vector<int> m_parents;
    std::vector<Handle<Node>> m_outsideParents;
    /// The children to invalidate after each node: those of node i end at m_othersEnd[i].
    std::vector<int> m_othersEnd;
    std::vector<Node*> m_others;
    std::vector<Watched> m_watched;
    /// The hierarchy revision at which the watched nodes were last found as they were.
    mutable std::uint64_t m_hierarchyRevision = 0;
};

template <class T>
Handle<T> Node::FindComponentInScene() {
    for (const Handle<Node>& root : roots()) {
        if (const Handle<T> found = root->GetComponentInChildren<T>())
            return found;
    }
    return {};
}

} // namespace engine
