#include "engine/scene/Node.h"

#include "engine/base/Error.h"
#include "engine/base/Global.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <unordered_map>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace engine {

namespace {

using Nodes = std::vector<Handle<Node>>;

/// The first of `candidates` that matches the path's first name and has the rest of it below.
Handle<Node> FindPath(const Nodes& candidates, std::string_view path, bool activeOnly) {
    const std::size_t slash = path.find('/');
    for (const Handle<Node>& node : candidates) {
        if (node->name() != path.substr(0, slash) || (activeOnly && !node->activeInHierarchy()))
            continue;
        if (slash == std::string_view::npos)
            return node;
        if (const Handle<Node> found = FindPath(node->children(), path.substr(slash + 1), activeOnly))
            return found;
    }
    return {};
}

/// Depth first, parents before children.
void CollectSubtree(const Handle<Node>& root, bool includeInactive, Nodes& nodes) {
    if (!includeInactive && !root->activeInHierarchy())
        return;
    nodes.push_back(root);
    for (const Handle<Node>& child : root->children())
        CollectSubtree(child, includeInactive, nodes);
}

Nodes ActiveNodes() {
    Nodes nodes;
    for (const Handle<Node>& root : Global<Scene>().roots)
        CollectSubtree(root, false, nodes);
    return nodes;
}

} // namespace

Handle<Node> Node::Create(std::string name, const Handle<Node>& parent) {
    const Handle<Node> node = engine::Create<Node>(std::move(name));
    node->Link(parent);
    node->m_activeInHierarchy = !parent || parent->m_activeInHierarchy;
    return node;
}

Handle<Node> Node::FindInScene(std::string_view path) {
    return path.starts_with('/') ? FindPath(roots(), path.substr(1), true) : FindPath(ActiveNodes(), path, true);
}

Handle<Node> Node::FindWithTag(std::string_view tag) {
    for (const Handle<Node>& node : ActiveNodes()) {
        if (node->m_tag == tag)
            return node;
    }
    return {};
}

std::vector<Handle<Node>> Node::roots() {
    return Global<Scene>().roots;
}

std::uint64_t Node::hierarchyRevision() {
    return Global<Scene>().hierarchyRevision;
}

namespace {

/// Works out the world transform of a node with that local transform below `parent`, or none, into `world`: TRS and
/// the affine product of glm, the last row of either left out.
void WorkOut(const LocalTransform& local, const WorldTransform* parent, WorldTransform& world) {
    const Mat4 matrix = TRS(local.position, local.rotation, local.scale);
    if (parent) {
        const Vec3(&p)[4] = parent->columns;
        for (int c = 0; c < 4; ++c)
            world.columns[c] = p[0] * matrix[c].x + p[1] * matrix[c].y + p[2] * matrix[c].z;
        world.columns[3] += p[3];
        world.rotation = parent->rotation * local.rotation;
    } else {
        for (int c = 0; c < 4; ++c)
            world.columns[c] = matrix[c];
        world.rotation = local.rotation;
    }
    ++world.revision;
    world.stale = false;
}

} // namespace

#if defined(__SSE2__)

namespace {

/// The lanes of `v` in the order given, lane 0 first.
template <int X, int Y, int Z, int W>
[[gnu::always_inline]] inline __m128 Lanes(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(W, Z, Y, X));
}

/// Lane `L` of `v` in every lane.
template <int L>
[[gnu::always_inline]] inline __m128 Lane(__m128 v) {
    return Lanes<L, L, L, L>(v);
}

/// A mask that flips the sign of the lanes given as 1.
[[gnu::always_inline]] inline __m128 Signs(int x, int y, int z, int w) {
    return _mm_castsi128_ps(_mm_set_epi32(w << 31, z << 31, y << 31, x << 31));
}

/// `v` in the lanes of `mask`, `otherwise` in the others.
[[gnu::always_inline]] inline __m128 Select(__m128 mask, __m128 v, __m128 otherwise) {
    return _mm_or_ps(_mm_and_ps(mask, v), _mm_andnot_ps(mask, otherwise));
}

/// One column of glm's rotation matrix: 2 (a + b) off the diagonal and 1 - 2 (a + b) on it, with the signs of b
/// flipped where glm subtracts. Negating and adding is subtracting, so the bits are glm's.
[[gnu::always_inline]] inline __m128 RotationColumn(__m128 a, __m128 b, __m128 signs, __m128 diagonal) {
    const __m128 twice = _mm_mul_ps(_mm_set1_ps(2), _mm_add_ps(a, _mm_xor_ps(b, signs)));
    return Select(diagonal, _mm_sub_ps(_mm_set1_ps(1), twice), twice);
}

// TRS, the affine product and the quaternion product worked out in vector registers, each lane by the operations that
// glm's scalar code performs in its order, so that the bits are those of UpdateWorld.

/// The parent's columns, loaded from its world transform; lane w of each is the next float, which no result keeps.
struct Columns {
    explicit Columns(const WorldTransform& world)
        : c{_mm_loadu_ps(&world.columns[0].x), _mm_loadu_ps(&world.columns[1].x), _mm_loadu_ps(&world.columns[2].x),
            _mm_loadu_ps(&world.columns[3].x)} {}

    /// The first three columns weighted by the entries of a local column, each given in all lanes.
    [[gnu::always_inline]] __m128 Weighted(__m128 x, __m128 y, __m128 z) const {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(c[0], x), _mm_mul_ps(c[1], y)), _mm_mul_ps(c[2], z));
    }
    /// The translation of the product with a local translation.
    [[gnu::always_inline]] __m128 Translated(const Vec3& position) const {
        return _mm_add_ps(Weighted(_mm_set1_ps(position.x), _mm_set1_ps(position.y), _mm_set1_ps(position.z)), c[3]);
    }

    __m128 c[4];
};

/// p q in the lanes x, y, z, w: ((p.w q + a) + b) - c, where glm writes each lane as that sum.
[[gnu::always_inline]] inline __m128 RotationProduct(__m128 p, __m128 q) {
    const __m128 a = _mm_xor_ps(_mm_mul_ps(Lanes<0, 1, 2, 0>(p), Lanes<3, 3, 3, 0>(q)), Signs(0, 0, 0, 1));
    const __m128 b = _mm_xor_ps(_mm_mul_ps(Lanes<1, 2, 0, 1>(p), Lanes<2, 0, 1, 1>(q)), Signs(0, 0, 0, 1));
    const __m128 c = _mm_mul_ps(Lanes<2, 0, 1, 2>(p), Lanes<1, 2, 0, 2>(q));
    return _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(Lane<3>(p), q), a), b), c);
}

/// Stores the columns x, y, z of a world matrix and its rotation, and marks the transform new.
[[gnu::always_inline]] inline void Store(__m128 column0, __m128 column1, __m128 column2, __m128 translation,
                                         __m128 rotation, WorldTransform& world) {
    static_assert(offsetof(WorldTransform, rotation) == sizeof WorldTransform::columns && sizeof(Quat) == 16);
    // Each store's lane w falls on the float after the column, which the next store writes.
    _mm_storeu_ps(&world.columns[0].x, column0);
    _mm_storeu_ps(&world.columns[1].x, column1);
    _mm_storeu_ps(&world.columns[2].x, column2);
    _mm_storeu_ps(&world.columns[3].x, translation);
    _mm_storeu_ps(&world.rotation.x, rotation);
    ++world.revision;
    world.stale = false;
}

/// Works out the world transform of a node with that local transform below `parent`, or none, into `world`.
[[gnu::always_inline]] inline void Place(const LocalTransform& local, const WorldTransform* parent,
                                         WorldTransform& world) {
    const __m128 q = _mm_loadu_ps(&local.rotation.x); // x, y, z, w
    const __m128 column0 = RotationColumn(_mm_mul_ps(Lanes<1, 0, 0, 0>(q), Lanes<1, 1, 2, 0>(q)),
                                          _mm_mul_ps(Lanes<2, 3, 3, 0>(q), Lanes<2, 2, 1, 0>(q)), Signs(0, 0, 1, 0),
                                          _mm_castsi128_ps(_mm_set_epi32(0, 0, 0, -1)));
    const __m128 column1 = RotationColumn(_mm_mul_ps(Lanes<0, 0, 1, 0>(q), Lanes<1, 0, 2, 0>(q)),
                                          _mm_mul_ps(Lanes<3, 2, 3, 0>(q), Lanes<2, 2, 0, 0>(q)), Signs(1, 0, 0, 0),
                                          _mm_castsi128_ps(_mm_set_epi32(0, 0, -1, 0)));
    const __m128 column2 = RotationColumn(_mm_mul_ps(Lanes<0, 1, 0, 0>(q), Lanes<2, 2, 0, 0>(q)),
                                          _mm_mul_ps(Lanes<3, 3, 1, 0>(q), Lanes<1, 0, 1, 0>(q)), Signs(0, 1, 0, 0),
                                          _mm_castsi128_ps(_mm_set_epi32(0, -1, 0, 0)));
    const __m128 local0 = _mm_mul_ps(column0, _mm_set1_ps(local.scale.x));
    const __m128 local1 = _mm_mul_ps(column1, _mm_set1_ps(local.scale.y));
    const __m128 local2 = _mm_mul_ps(column2, _mm_set1_ps(local.scale.z));
    if (!parent) {
        Store(local0, local1, local2, _mm_loadu_ps(&local.position.x), q, world);
        return;
    }
    const Columns above(*parent);
    const auto column = [&](__m128 c) { return above.Weighted(Lane<0>(c), Lane<1>(c), Lane<2>(c)); };
    Store(column(local0), column(local1), column(local2), above.Translated(local.position),
          RotationProduct(_mm_loadu_ps(&parent->rotation.x), q), world);
}

/// The scaled rotation columns of the local matrices of four transforms, each entry a vector of one lane a transform:
/// `entries[c][r]` is row r of column c.
struct FourRotations {
    explicit FourRotations(const LocalTransform* const (&transforms)[4]) {
        __m128 x = _mm_loadu_ps(&transforms[0]->rotation.x), y = _mm_loadu_ps(&transforms[1]->rotation.x);
        __m128 z = _mm_loadu_ps(&transforms[2]->rotation.x), w = _mm_loadu_ps(&transforms[3]->rotation.x);
        _MM_TRANSPOSE4_PS(x, y, z, w);
        const __m128 xx = _mm_mul_ps(x, x), yy = _mm_mul_ps(y, y), zz = _mm_mul_ps(z, z);
        const __m128 xz = _mm_mul_ps(x, z), xy = _mm_mul_ps(x, y), yz = _mm_mul_ps(y, z);
        const __m128 wx = _mm_mul_ps(w, x), wy = _mm_mul_ps(w, y), wz = _mm_mul_ps(w, z);
        const __m128 one = _mm_set1_ps(1), two = _mm_set1_ps(2);
        const auto column = [&](int c, __m128 r0, __m128 r1, __m128 r2) {
            const __m128 scale = _mm_set_ps((&transforms[3]->scale.x)[c], (&transforms[2]->scale.x)[c],
                                            (&transforms[1]->scale.x)[c], (&transforms[0]->scale.x)[c]);
            entries[c][0] = _mm_mul_ps(r0, scale);
            entries[c][1] = _mm_mul_ps(r1, scale);
            entries[c][2] = _mm_mul_ps(r2, scale);
        };
        column(0, _mm_sub_ps(one, _mm_mul_ps(two, _mm_add_ps(yy, zz))), _mm_mul_ps(two, _mm_add_ps(xy, wz)),
               _mm_mul_ps(two, _mm_sub_ps(xz, wy)));
        column(1, _mm_mul_ps(two, _mm_sub_ps(xy, wz)), _mm_sub_ps(one, _mm_mul_ps(two, _mm_add_ps(xx, zz))),
               _mm_mul_ps(two, _mm_add_ps(yz, wx)));
        column(2, _mm_mul_ps(two, _mm_add_ps(xz, wy)), _mm_mul_ps(two, _mm_sub_ps(yz, wx)),
               _mm_sub_ps(one, _mm_mul_ps(two, _mm_add_ps(xx, yy))));
    }

    /// Places the transform of lane `L`, as Place does, with its rotation columns from here.
    template <int L>
    [[gnu::always_inline]] void Place(const LocalTransform& local, const WorldTransform* parent,
                                      WorldTransform& world) const {
        const __m128 q = _mm_loadu_ps(&local.rotation.x);
        if (!parent) {
            // Only a root of the scene has none: the columns come out of their lanes one float at a time.
            const auto column = [&](int c) {
                return _mm_set_ps(0, _mm_cvtss_f32(Lane<L>(entries[c][2])), _mm_cvtss_f32(Lane<L>(entries[c][1])),
                                  _mm_cvtss_f32(Lane<L>(entries[c][0])));
            };
            Store(column(0), column(1), column(2), _mm_loadu_ps(&local.position.x), q, world);
            return;
        }
        const Columns above(*parent);
        const auto column = [&](int c) {
            return above.Weighted(Lane<L>(entries[c][0]), Lane<L>(entries[c][1]), Lane<L>(entries[c][2]));
        };
        Store(column(0), column(1), column(2), above.Translated(local.position),
              RotationProduct(_mm_loadu_ps(&parent->rotation.x), q), world);
    }

    __m128 entries[3][3];
};

} // namespace

#else

namespace {

void Place(const LocalTransform& local, const WorldTransform* parent, WorldTransform& world) {
    WorkOut(local, parent, world);
}

} // namespace

#endif

void Node::SetLocalTransforms(std::span<Node* const> nodes, std::span<const LocalTransform> transforms) {
    if (nodes.size() != transforms.size())
        throw OutOfRangeError("Every node needs a transform.");
    for (Node* node : nodes)
        node->m_awaitingTransform = true;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        Node& node = *nodes[i];
        *node.m_local = transforms[i];
        Place(transforms[i], node.m_parent ? &node.m_parent->world() : nullptr, *node.m_world);
        node.m_awaitingTransform = false;
        // Those still to come are worked out anew, so only the others need telling.
        for (const Handle<Node>& child : node.m_children) {
            if (Node* below = child.get(); below && !below->m_awaitingTransform)
                below->Invalidate();
        }
    }
}

NodeBatch::NodeBatch(std::vector<Node*> nodes, std::span<Node* const> above) : m_nodes(std::move(nodes)) {
    const std::size_t count = m_nodes.size();
    m_locals.resize(count);
    m_worlds.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        Node& node = *m_nodes[i];
        m_locals[i] = *node.m_local;
        m_worlds[i] = *node.m_world;
        if (node.m_local != &node.m_ownLocal) {
            // The batch that had it no longer poses it.
            node.m_parentLinked = ++Global<Scene>().hierarchyRevision;
        }
        node.m_local = &m_locals[i];
        node.m_world = &m_worlds[i];
    }
    m_hierarchyRevision = Node::hierarchyRevision();
    m_watched.reserve(count + above.size());
    for (Node* node : m_nodes)
        m_watched.push_back({node, node->m_parentLinked, node->m_childrenLinked, true});
    for (Node* node : above)
        m_watched.push_back({node, node->m_parentLinked, 0, false});
    std::unordered_map<const Node*, int> indexOf;
    for (int i = 0; i < static_cast<int>(count); ++i)
        indexOf.emplace(m_nodes[i], i);
    m_outsideParents.resize(count);
    for (int i = 0; i < static_cast<int>(count); ++i) {
        const Node& node = *m_nodes[i];
        const auto parent = indexOf.find(node.m_parent.get());
        m_parents.push_back(parent != indexOf.end() && parent->second < i ? parent->second : -1);
        if (m_parents.back() < 0)
            m_outsideParents[i] = node.m_parent;
        // As in SetLocalTransforms: those still to come are worked out anew.
        for (const Handle<Node>& child : node.m_children) {
            const auto below = indexOf.find(child.get());
            if (child && (below == indexOf.end() || below->second <= i))
                m_others.push_back(child.get());
        }
        m_othersEnd.push_back(static_cast<int>(m_others.size()));
    }
}

NodeBatch::~NodeBatch() {
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        // A destroyed node has let go of the batch already.
        if (Node* node = m_watched[i].node.get(); node && node->m_local == &m_locals[i])
            node->Unbind();
    }
}

void NodeBatch::Swap(NodeBatch& other) noexcept {
    // The arrays keep their storage, so the nodes keep reading the same entries.
    std::swap(m_nodes, other.m_nodes);
    std::swap(m_locals, other.m_locals);
    std::swap(m_worlds, other.m_worlds);
    std::swap(m_parents, other.m_parents);
    std::swap(m_outsideParents, other.m_outsideParents);
    std::swap(m_othersEnd, other.m_othersEnd);
    std::swap(m_others, other.m_others);
    std::swap(m_watched, other.m_watched);
    std::swap(m_hierarchyRevision, other.m_hierarchyRevision);
}

bool NodeBatch::current() const {
    const std::uint64_t revision = Node::hierarchyRevision();
    if (revision == m_hierarchyRevision)
        return true;
    for (const Watched& watched : m_watched) {
        const Node* node = watched.node.get();
        if (!node || node->isDestroyed() || node->m_parentLinked != watched.parentLinked ||
            (watched.children && node->m_childrenLinked != watched.childrenLinked))
            return false;
    }
    m_hierarchyRevision = revision;
    return true;
}

void NodeBatch::Set(std::span<const LocalTransform> transforms) {
    const std::size_t count = m_nodes.size();
    if (count != transforms.size())
        throw OutOfRangeError("Every node needs a transform.");
    std::ranges::copy(transforms, m_locals.begin());
    int other = 0;
    const auto place = [&](std::size_t i, const auto& placeBelow) {
        const int parent = m_parents[i];
        const Node* outside = parent >= 0 ? nullptr : m_outsideParents[i].get();
        placeBelow(parent >= 0 ? &m_worlds[parent] : outside ? &outside->world() : nullptr);
        for (const int end = m_othersEnd[i]; other < end; ++other)
            m_others[other]->Invalidate();
    };
#if defined(__SSE2__)
    // The local rotations of four nodes at a time, which need no parent, then those nodes in their order.
    for (std::size_t first = 0; first < count; first += 4) {
        const std::size_t last = count - 1;
        const LocalTransform* const four[] = {&transforms[first], &transforms[std::min(first + 1, last)],
                                              &transforms[std::min(first + 2, last)],
                                              &transforms[std::min(first + 3, last)]};
        const FourRotations rotations(four);
        const auto lane = [&]<int L>(std::integral_constant<int, L>) {
            const std::size_t i = first + L;
            if (i < count)
                place(i, [&](const WorldTransform* above) { rotations.Place<L>(transforms[i], above, m_worlds[i]); });
        };
        lane(std::integral_constant<int, 0>());
        lane(std::integral_constant<int, 1>());
        lane(std::integral_constant<int, 2>());
        lane(std::integral_constant<int, 3>());
    }
#else
    for (std::size_t i = 0; i < count; ++i)
        place(i, [&](const WorldTransform* above) { Place(transforms[i], above, m_worlds[i]); });
#endif
}

void Node::setLayer(int layer) {
    if (layer < 0 || layer > 31)
        throw OutOfRangeError("A layer is 0 to 31.");
    m_layer = layer;
}

void Node::SetActive(bool active) {
    m_activeSelf = active;
    UpdateActivity();
}

void Node::UpdateActivity() {
    if (isDestroyed() || m_activeInHierarchy == (m_activeSelf && (!m_parent || m_parent->m_activeInHierarchy)))
        return;

    // All flags first, so that the callbacks see a settled hierarchy.
    Nodes subtree;
    CollectSubtree(this, true, subtree);
    for (const Handle<Node>& node : subtree)
        node->m_activeInHierarchy = node->m_activeSelf && (!node->m_parent || node->m_parent->m_activeInHierarchy);

    for (Component* component : ComponentsInSubtree(true)) {
        component->SyncActivity();
        if (component->m_node && !component->m_node->m_activeInHierarchy)
            component->StopAllTasks();
    }
}

void Node::SetParent(Handle<Node> parent, bool worldPositionStays) {
    if (isDestroyed() || (parent ? parent == m_parent : !m_parent))
        return;
    if (parent && parent->IsChildOf(this))
        throw InvalidOperationError("A node cannot be its own ancestor.");

    const Mat4 world = localToWorldMatrix();
    const Quat worldRotation = rotation();
    Unlink();
    Link(parent);
    Invalidate();

    if (worldPositionStays) {
        const Mat4 local = parent ? parent->worldToLocalMatrix() * world : world;
        m_local->position = local[3];
        setRotation(worldRotation);
        const Mat3 scale = glm::mat3_cast(glm::conjugate(m_local->rotation)) * Mat3(local);
        m_local->scale = {scale[0].x, scale[1].y, scale[2].z};
    }
    UpdateActivity();
}

void Node::Link(const Handle<Node>& parent) {
    const std::uint64_t revision = ++Global<Scene>().hierarchyRevision;
    m_parentLinked = revision;
    if (parent)
        parent->m_childrenLinked = revision;
    m_parent = parent ? parent : nullptr;
    (parent ? parent->m_children : Global<Scene>().roots).emplace_back(this);
}

void Node::Unlink() {
    const std::uint64_t revision = ++Global<Scene>().hierarchyRevision;
    m_parentLinked = revision;
    if (m_parent)
        m_parent->m_childrenLinked = revision;
    std::erase(m_parent ? m_parent->m_children : Global<Scene>().roots, Handle<Node>(this));
    m_parent = nullptr;
}

Handle<Node> Node::Find(std::string_view path) {
    return path.empty() ? this : FindPath(m_children, path, false);
}

bool Node::IsChildOf(const Handle<Node>& ancestor) const {
    for (const Node* node = this; node; node = node->m_parent.get()) {
        if (node == ancestor.get())
            return true;
    }
    return false;
}

Vec3 Node::lossyScale() const {
    const Mat3 scale = glm::mat3_cast(glm::conjugate(rotation())) * Mat3(localToWorldMatrix());
    return {scale[0].x, scale[1].y, scale[2].z};
}

std::pair<Vec3, Quat> Node::WorldPoseWith(const Quat& localRotation) const {
    if (!m_parent)
        return {m_local->position, localRotation};
    const WorldTransform& above = m_parent->world();
    return {AffinePoint(above.matrix(), m_local->position), above.rotation * localRotation};
}

void Node::setPosition(const Vec3& position) {
    setLocalPosition(m_parent ? m_parent->InverseTransformPoint(position) : position);
}

void Node::setRotation(const Quat& rotation) {
    setLocalRotation(m_parent ? glm::conjugate(m_parent->rotation()) * rotation : rotation);
}

void Node::LookAt(const Vec3& target, const Vec3& worldUp) {
    const Vec3 direction = Normalize(target - position());
    if (direction != Vec3(0))
        setRotation(LookRotation(direction, worldUp));
}

void Node::InvalidateSubtree() {
    m_world->stale = true;
    for (const Handle<Node>& child : m_children)
        child->Invalidate();
}

void Node::UpdateWorld() const {
    WorkOut(*m_local, m_parent ? &m_parent->world() : nullptr, *m_world);
}

void Node::Unbind() {
    m_ownLocal = *m_local;
    m_ownWorld = *m_world;
    m_local = &m_ownLocal;
    m_world = &m_ownWorld;
}

void Node::Attach(const Handle<Component>& component) {
    component->m_node = this;
    component->setName(name());
    m_components.push_back(component);
    component->SyncActivity();
}

std::vector<Component*> Node::ComponentsInSubtree(bool includeInactive) const {
    std::vector<Component*> found;
    if (!includeInactive && !m_activeInHierarchy)
        return found;
    for (const Handle<Component>& component : m_components)
        found.push_back(component.get());
    for (const Handle<Node>& child : m_children) {
        const std::vector<Component*> below = child->ComponentsInSubtree(includeInactive);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

void Node::Release() {
    // Components go first, while they can still reach the nodes below. Their callbacks may add more of either.
    while (!m_components.empty() || !m_children.empty()) {
        for (const Handle<Component>& component : std::vector(m_components)) {
            DestroyImmediate(component);
            std::erase(m_components, component);
        }
        for (const Handle<Node>& child : std::vector(m_children)) {
            DestroyImmediate(child);
            std::erase(m_children, child);
        }
    }
    Unlink();
    Unbind();
}

} // namespace engine
