#pragma once

#include "core/BoneMap.h"

class AvatarEx;

namespace ADE {
class SkeletonDataEntity;
}

/// The bones that hair or a decoration adds to an avatar. Only the nodes made here are ever destroyed, also when the
/// skeleton names more of the avatar's bones.
class AttachedSkeleton {
public:
    /// For a skeleton that starts with the avatar's bone from which the rest hang. Does nothing for none, or for one of
    /// a single bone. Throws KeyNotFoundError when the avatar lacks the first.
    void Attach(const Handle<AvatarEx>& avatar, const Ref<ADE::SkeletonDataEntity>& skeleton);
    /// For one that may start with a bone of its own, which then hangs from the main bone of that name.
    void AttachUnder(const Handle<AvatarEx>& avatar, ADE::SkeletonDataEntity& skeleton, std::int32_t anchorNameHash);
    void Detach();

    /// The avatar's main bones and the attached ones; empty while nothing is attached.
    const BoneMap& boneMap() const { return m_boneMap; }

private:
    Handle<AvatarEx> m_avatar;
    BoneMap m_boneMap;
    /// The name hashes of the topmost new nodes, which the avatar knows as extra bones.
    std::vector<std::int32_t> m_extraBones;
};
