/*
 * Hangs a skeleton's bones under one of the avatar's main bones and registers with the avatar the
 * new nodes that sit directly on a main bone. Attach hands over to AttachUnder, and both detach
 * first, so an instance holds one skeleton at a time.
 */
#include "avatar/parts/AttachedSkeleton.h"

#include "avatar/AvatarEx.h"
#include "document/entities/SkeletonDataEntity.h"
#include "engine/base/NameHash.h"
#include "engine/scene/Node.h"

void AttachedSkeleton::Attach(const Handle<AvatarEx>& avatar, const Ref<ADE::SkeletonDataEntity>& skeleton) {
    Detach();
    if (skeleton && skeleton->boneCount() > 1)
        AttachUnder(avatar, *skeleton, skeleton->bones()[0].boneNameHash);
}

void AttachedSkeleton::AttachUnder(const Handle<AvatarEx>& avatar, ADE::SkeletonDataEntity& skeleton,
                                   std::int32_t anchorNameHash) {
    Detach();
    const auto bones = skeleton.bones();
    if (bones.empty())
        return;
    const BoneMap& mainBones = avatar->mainBoneMap();
    const auto anchor = mainBones.find(anchorNameHash);
    // The previous skeleton is already detached when this throws.
    if (anchor == mainBones.end())
        throw engine::KeyNotFoundError(fmt::format("The avatar has no bone to attach \"{}\" to.", bones[0].boneName));

    m_avatar = avatar;
    skeleton.CreateTransformSkeleton(anchor->second, &mainBones, m_boneMap);
    for (const auto& bone : bones) {
        const Handle<Node> node = m_boneMap.at(bone.boneNameHash);
        // With new bone B under main bone A, and new bone C under B, only B is registered.
        if (!mainBones.contains(bone.boneNameHash) && mainBones.contains(engine::NameHash(node->parent()->name()))) {
            avatar->AddNoneMainBone(node);
            m_extraBones.push_back(engine::NameHash(node->name()));
        }
    }
    // Insertion keeps existing keys, so entries from CreateTransformSkeleton win over main bones
    // with the same hash.
    m_boneMap.insert(mainBones.begin(), mainBones.end());
}

void AttachedSkeleton::Detach() {
    for (const std::int32_t nameHash : std::exchange(m_extraBones, {})) {
        if (m_avatar)
            m_avatar->RemoveNoneMainBone(nameHash);
    }
    m_boneMap.clear();
}
