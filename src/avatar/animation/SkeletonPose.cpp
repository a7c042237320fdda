/*
 * Keeps the local transforms of a skeleton's bones in a flat array of slots, parents before
 * children, so that a pose can be worked out there and written to the nodes at the end. Bind
 * orders the nodes and numbers the slots, Begin fills the transforms from the rest pose or the
 * nodes, and Apply writes them back, in that order. Each new layout gets a new generation number,
 * by which the cached rest pose and ClipBinding notice that their slots are out of date.
 */
#include "avatar/animation/SkeletonPose.h"

#include "avatar/animation/BoneTrack.h"
#include "document/entities/SkeletonDataEntity.h"
#include "engine/base/Global.h"

#include <algorithm>
#include <unordered_set>

using engine::LocalTransform;

namespace {

// One counter serves all poses, so two of them do not share a generation and a ClipBinding can
// tell them apart. It is raised before use, which leaves 0 to mean not yet bound.
struct PoseGenerations {
    std::uint64_t last = 0;
};

int DepthOf(const Node* node) {
    int depth = 0;
    for (const Node* up = node->parent().get(); up; up = up->parent().get())
        ++depth;
    return depth;
}

/// The mapped nodes and any that lie between two of them, parents first.
std::vector<Node*> NodesInOrder(const BoneMap& bones) {
    std::vector<Node*> nodes;
    std::unordered_set<Node*> taken;
    for (const auto& [nameHash, bone] : bones) {
        // Two hashes may map to one node, which still gets a single slot.
        if (Node* node = bone.get(); node && taken.insert(node).second)
            nodes.push_back(node);
    }
    std::vector<Node*> between;
    // The count is fixed beforehand because the loop appends to the list. The appended nodes need
    // no climb of their own, as the nodes above them are already taken.
    for (std::size_t i = 0, mapped = nodes.size(); i < mapped; ++i) {
        between.clear();
        Node* up = nodes[i]->parent().get();
        for (; up && !taken.contains(up); up = up->parent().get())
            between.push_back(up);
        // The climb stopped at a taken node, so what it passed lies between two bones: from a
        // mapped hand over an unmapped forearm to a mapped arm, the forearm is added. If it ran
        // off the top instead, the nodes passed are above the skeleton and get no slot.
        if (up) {
            taken.insert(between.begin(), between.end());
            nodes.insert(nodes.end(), between.begin(), between.end());
        }
    }
    std::vector<std::pair<int, Node*>> byDepth;
    for (Node* node : nodes)
        byDepth.emplace_back(DepthOf(node), node);
    // A parent's depth is one less than its child's, so ordering by depth puts parents first.
    std::ranges::stable_sort(byDepth, {}, &std::pair<int, Node*>::first);
    std::ranges::transform(byDepth, nodes.begin(), &std::pair<int, Node*>::second);
    return nodes;
}

} // namespace

/// The rest pose as it was last laid over the slots.
struct SkeletonPose::Rest {
    std::uint64_t generation = 0;
    /// Held, so that no other array can come to have its address.
    ADE::SharedArray<ADE::SkeletonDataEntity::AvatarBone> bones;
    // Whether the root bone's parent, or one of that parent's children, bears the name of the rest
    // pose's first bone. If not, the nodes' own transforms are used.
    bool applies = false;
    std::uint64_t hierarchyRevision = 0;
    std::vector<std::pair<int, LocalTransform>> transforms;
    /// The slots that keep their own transforms.
    std::vector<int> own;
};

SkeletonPose::SkeletonPose() : m_rest(std::make_unique<Rest>()) {}

SkeletonPose::~SkeletonPose() = default;

void SkeletonPose::Bind(const BoneMap& bones) {
    // The map is recognised by its address and size; its entries are not compared.
    if (m_generation != 0 && &bones == m_map && bones.size() == m_mapSize && m_batch.current())
        return;
    m_generation = ++engine::Global<PoseGenerations>().last;
    m_map = &bones;
    m_mapSize = bones.size();

    m_nodes = NodesInOrder(bones);
    std::unordered_map<const Node*, int> slotOfNode;
    for (int slot = 0; slot < size(); ++slot)
        slotOfNode.emplace(m_nodes[slot], slot);
    m_parents.clear();
    // The order depends on the parents of the nodes above the bones too, but not on their other children.
    std::vector<Node*> above;
    std::unordered_set<const Node*> aboveTaken;
    for (const Node* node : m_nodes) {
        const auto parent = slotOfNode.find(node->parent().get());
        // A parent of -1 marks a slot whose parent node has no slot; otherwise the parent's slot
        // is the lower number.
        m_parents.push_back(parent == slotOfNode.end() ? -1 : parent->second);
        if (parent != slotOfNode.end())
            continue;
        // Stops at a node that an earlier climb has passed, since everything above it is recorded
        // too.
        for (Node* up = node->parent().get(); up && aboveTaken.insert(up).second; up = up->parent().get())
            above.push_back(up);
    }
    m_batch = engine::NodeBatch(m_nodes, above);
    m_slots.clear();
    for (const auto& [nameHash, bone] : bones) {
        if (bone)
            m_slots.emplace(nameHash, slotOfNode.at(bone.get()));
    }
    m_transforms.resize(m_nodes.size());
}

int SkeletonPose::SlotOf(std::int32_t nameHash) const {
    const auto slot = m_slots.find(nameHash);
    return slot == m_slots.end() ? -1 : slot->second;
}

void SkeletonPose::Begin(ADE::SkeletonDataEntity* restPose, const Node& rootBone) {
    if (restPose)
        LayRest(*restPose, rootBone);
    else
        *m_rest = {};
    // Bind has left the batch current, and the bones' own transforms are those that it holds.
    const std::span<const LocalTransform> own = m_batch.locals();
    if (!m_rest->applies) {
        std::ranges::copy(own, m_transforms.begin());
        return;
    }
    // The slots listed as own and those with a rest transform together make up all slots, so
    // nothing of the previous pose remains.
    for (const int slot : m_rest->own)
        m_transforms[slot] = own[slot];
    for (const auto& [slot, transform] : m_rest->transforms)
        m_transforms[slot] = transform;
}

void SkeletonPose::LayRest(ADE::SkeletonDataEntity& restPose, const Node& rootBone) {
    Rest& rest = *m_rest;
    const ADE::SharedArray<ADE::SkeletonDataEntity::AvatarBone> bones = restPose.bones();
    if (bones.empty()) {
        rest = {};
        return;
    }
    const Node& parent = *rootBone.parent();
    const std::string& rootName = bones[0].boneName;
    const auto applies = [&] {
        return parent.name() == rootName || std::ranges::any_of(parent.children(), [&](const Handle<Node>& child) {
                   return child->name() == rootName;
               });
    };
    // The layout holds as long as neither the slots nor the shared bone array has changed, so
    // usually nothing is rebuilt.
    if (rest.generation == m_generation && rest.bones.data() == bones.data()) {
        // Whether it applies hangs on the root bone's parent and its children, which the bones do not watch.
        if (rest.hierarchyRevision != Node::hierarchyRevision()) {
            rest.applies = applies();
            rest.hierarchyRevision = Node::hierarchyRevision();
        }
        return;
    }

    rest = {.generation = m_generation,
            .bones = bones,
            .applies = applies(),
            .hierarchyRevision = Node::hierarchyRevision()};
    std::vector<bool> covered(m_nodes.size());
    for (const ADE::SkeletonDataEntity::AvatarBone& bone : bones) {
        if (const int slot = SlotOf(bone.boneNameHash); slot >= 0) {
            // The rotation is brought to unit length because WorldRotation multiplies these
            // together, and any other length would carry through the products.
            rest.transforms.emplace_back(slot,
                                         LocalTransform{bone.position, glm::normalize(bone.rotation), bone.scale});
            covered[slot] = true;
        }
    }
    for (int slot = 0; slot < size(); ++slot) {
        if (!covered[slot])
            rest.own.push_back(slot);
    }
}

// Works from the transforms in the slots, not from the nodes, so changes that Apply has not yet
// written count. For a chain of slots 0, 1 and 2 the result is the rotation of the node above,
// times those of 0, 1 and 2.
Quat SkeletonPose::WorldRotation(int slot) const {
    const Quat& local = m_transforms[slot].rotation;
    if (m_parents[slot] >= 0)
        return WorldRotation(m_parents[slot]) * local;
    const Node* above = m_nodes[slot]->parent().get();
    return above ? above->rotation() * local : local;
}

Quat SkeletonPose::ParentRotation(int slot) const {
    if (m_parents[slot] >= 0)
        return WorldRotation(m_parents[slot]);
    const Node* above = m_nodes[slot]->parent().get();
    return above ? above->rotation() : engine::kNoRotation;
}

void SkeletonPose::Apply() {
    if (m_batch.current()) {
        m_batch.Set(m_transforms);
        return;
    }
    // The bones' nodes were destroyed or moved while the layers ran, so the order may be out of date.
    for (int slot = 0; slot < size(); ++slot) {
        Node& node = *m_nodes[slot];
        if (node.isDestroyed())
            continue;
        // These values are relative to the parent, so the order in which the nodes are set does
        // not matter.
        node.setLocalPosition(m_transforms[slot].position);
        node.setLocalRotation(m_transforms[slot].rotation);
        node.setLocalScale(m_transforms[slot].scale);
    }
}

// Gives one slot for each track, in track order, and looks them up again only when the tracks or
// the pose's layout differ from last time. A bone that the pose lacks has -1, which the caller
// must skip. The span refers to this binding's own array, so a later call with other tracks may
// change it.
std::span<const int> ClipBinding::SlotsOf(const ClipTracks& tracks, const SkeletonPose& pose) {
    if (tracks.id() == m_tracks && pose.generation() == m_generation)
        return m_slots;
    m_tracks = tracks.id();
    m_generation = pose.generation();
    m_slots.resize(tracks.size());
    for (std::size_t track = 0; track < tracks.size(); ++track)
        m_slots[track] = pose.SlotOf(tracks.nameHash(track));
    return m_slots;
}
