#pragma once

#include "core/BoneMap.h"
#include "core/Types.h"
#include "engine/scene/Node.h"

#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

class ClipTracks;

namespace ADE {
class SkeletonDataEntity;
}

/// The bones that one animator poses, parents before children, with the local transforms that a frame builds up for
/// them: they are set, and their world matrices worked out, in one pass at its end.
class SkeletonPose {
public:
    SkeletonPose();
    ~SkeletonPose();

    /// Takes the bones of the map again when another map is given, or this one has changed its size, or since the last
    /// call the bones' nodes, or those between them, have been destroyed, moved, or have gained or lost children, or
    /// those above them have been moved. Nodes made, destroyed or moved elsewhere leave the bones as they are.
    void Bind(const BoneMap& bones);
    /// Unique to each time that Bind takes the bones, among all poses.
    std::uint64_t generation() const { return m_generation; }
    int size() const { return static_cast<int>(m_nodes.size()); }
    /// -1 for a bone that the map lacks.
    int SlotOf(std::int32_t nameHash) const;

    /// Starts a frame. The bones of the rest pose take its transforms when the root bone's parent is named like the
    /// rest pose's root, or has a child so named; the other bones keep their own. Throws, as posing does, when a rest
    /// pose with bones meets a root bone without a parent.
    void Begin(ADE::SkeletonDataEntity* restPose, const Node& rootBone);
    engine::LocalTransform& operator[](int slot) { return m_transforms[slot]; }
    /// The world rotation of the slot's parent, with the pose as it stands.
    Quat ParentRotation(int slot) const;
    /// Sets the bones.
    void Apply();

private:
    struct Rest;

    Quat WorldRotation(int slot) const;
    void LayRest(ADE::SkeletonDataEntity& restPose, const Node& rootBone);

    std::uint64_t m_generation = 0;
    const BoneMap* m_map = nullptr;
    std::size_t m_mapSize = 0;

    std::vector<Node*> m_nodes;
    engine::NodeBatch m_batch;
    /// -1 where the parent is no slot, and then has none above it either.
    std::vector<int> m_parents;
    std::vector<engine::LocalTransform> m_transforms;
    std::unordered_map<std::int32_t, int> m_slots;
    std::unique_ptr<Rest> m_rest;
};

/// Where each track of a clip goes in a pose: looked up once for each set of tracks and each time the pose takes its
/// bones.
class ClipBinding {
public:
    /// -1 for a track whose bone the pose lacks.
    std::span<const int> SlotsOf(const ClipTracks& tracks, const SkeletonPose& pose);
    /// Room for that many tracks, so that SlotsOf allocates nothing for them.
    void Reserve(std::size_t tracks) { m_slots.reserve(tracks); }

private:
    std::uint64_t m_tracks = 0;
    std::uint64_t m_generation = 0;
    std::vector<int> m_slots;
};
