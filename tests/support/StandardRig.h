#pragma once

#include "avatar/AvatarRig.h"
#include "avatar/AvatarTransformSetter.h"
#include "shaping/BodyProportions.h"

namespace test {

/// An avatar that is nothing but the bones of the body form, at their standard positions.
class StandardRig final : public AvatarRig {
public:
    static Handle<StandardRig> Create();

    /// Throws when the skeleton has no such bone.
    Node& bone(std::string_view name) const;

    Handle<Node> rootBone() const override { return m_root; }
    const BoneMap& mainBoneMap() const override { return m_bones; }
    Handle<VNAnimator> animator() const override;
    std::shared_ptr<AvatarBodilyFormParam> bodilyFormParam() const override { return bodyForm; }
    const BoneMap& allBoneMap() override { return m_bones; }
    const Ref<ADE::SkeletonDataEntity>& skeletonData() const override { return restPose; }
    AvatarTransformSetter& transformSetter() override { return m_setter; }
    BodyTraits bodyTraits() const override { return traits; }

    /// Replaces every bone node by a new one.
    void Rebuild();

    BodyTraits traits{.heelGrade = 100};
    Ref<ADE::SkeletonDataEntity> restPose;
    std::shared_ptr<AvatarBodilyFormParam> bodyForm;

private:
    Handle<Node> m_root;
    BoneMap m_bones;
    AvatarTransformSetter m_setter;
};

} // namespace test
