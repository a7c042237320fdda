#pragma once

#include "core/BoneMap.h"
#include "core/Types.h"
#include "engine/scene/Component.h"

class AvatarBodilyFormParam;
class AvatarTransformSetter;
class VNAnimator;
struct BodyTraits;

namespace ADE {
class SkeletonDataEntity;
}

/// An avatar as the animator, the body form and the cameras see it: a skeleton, which every rebuild replaces.
class AvatarRig : public engine::Component {
public:
    virtual Handle<Node> rootBone() const = 0;
    /// The bones of the skeleton itself, without those that hair and decorations add.
    virtual const BoneMap& mainBoneMap() const = 0;
    /// Every node below the root bone. The reference is good until the skeleton next changes.
    virtual const BoneMap& allBoneMap() = 0;
    /// The rest pose.
    virtual const Ref<ADE::SkeletonDataEntity>& skeletonData() const = 0;
    virtual Handle<VNAnimator> animator() const = 0;

    /// The document's body form; null without one, or without a document.
    virtual std::shared_ptr<AvatarBodilyFormParam> bodilyFormParam() const = 0;
    virtual AvatarTransformSetter& transformSetter() = 0;
    virtual BodyTraits bodyTraits() const = 0;
};
