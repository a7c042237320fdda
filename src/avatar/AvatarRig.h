#pragma once

#include "avatar/data/entities/BoneMap.h"
#include "core/Types.h"
#include "engine/scene/Component.h"

class AvatarTransformSetter;
struct BodyTraits;

namespace ADE {
class SkeletonDataEntity;
}

/// An avatar as the animator and the body form see it: a skeleton, which every rebuild replaces.
class AvatarRig : public engine::Component {
public:
    virtual Handle<Node> rootBone() const = 0;
    /// Every node below the root bone. The reference is good until the skeleton next changes.
    virtual const BoneMap& allBoneMap() = 0;
    /// The rest pose.
    virtual const Ref<ADE::SkeletonDataEntity>& skeletonData() const = 0;
    virtual AvatarTransformSetter& transformSetter() = 0;
    virtual BodyTraits bodyTraits() const = 0;
};
