// The avatar's pose stack, animation kinds and rotation controls.

#include "avatar/AvatarEngineHelper.h"
#include "avatar/AvatarEx.h"
#include "avatar/animation/VNAnimator.h"
#include "document/entities/SkeletonDataEntity.h"

// The overrides go on last, because placing the bones from the skeleton would otherwise overwrite
// them.
void AvatarEx::SetPose(ADE::SkeletonDataEntity& pose) {
    pose.SetPose(_HolderTransform, _MainBoneMap);
    m_transform_setter.apply();
}

bool AvatarEx::PushPose(ADE::SkeletonDataEntity& pose) {
    if (!_RootBone)
        return false;
    if (!_PoseStack) {
        _PoseStack.emplace();
        _AvatarPosStack.emplace();
    }
    // The placement is saved before the holder is moved below. Every push adds one entry to each
    // stack, so the two stay equally long and PopPose can test just one of them.
    _AvatarPosStack->push_back(
        {_HolderTransform->localPosition(), _HolderTransform->localRotation(), _HolderTransform->localScale()});
    // With an animator and a skeleton, the first entry shares the avatar's skeleton instead of
    // copying it. A second push on top then copies the bones as the first pushed pose left them,
    // so popping twice gives that pose and then the skeleton.
    if (_PoseStack->empty() && _Animator && _SkeletonData) {
        _PoseStack->push_back(_SkeletonData);
    } else {
        auto current = MakeRef<ADE::SkeletonDataEntity>();
        current->CopySkeleton(_RootBone);
        _PoseStack->push_back(std::move(current));
    }
    SetPose(pose);
    // The holder's placement as it was saved is given back exactly by PopPose, so it is set without the rounding of a
    // fresh normalisation.
    Node* holder = _HolderTransform.get();
    const engine::LocalTransform origin{.position = Vec3(0), .rotation = engine::kNoRotation, .scale = Vec3(1)};
    Node::SetLocalTransforms({&holder, 1}, {&origin, 1});
    return true;
}

void AvatarEx::PopPose() {
    if (!_PoseStack || _PoseStack->empty())
        return;
    // Moving the entry out keeps the skeleton alive after pop_back, while the bones are still
    // being placed from it.
    const Ref<ADE::SkeletonDataEntity> top = std::move(_PoseStack->back());
    _PoseStack->pop_back();
    top->SetPose(_HolderTransform, _MainBoneMap);
    const HolderPlacement placement = _AvatarPosStack->back();
    _AvatarPosStack->pop_back();
    Node* holder = _HolderTransform.get();
    const engine::LocalTransform saved{
        .position = placement.position, .rotation = placement.rotation, .scale = placement.scale};
    Node::SetLocalTransforms({&holder, 1}, {&saved, 1});
}

void AvatarEx::SetAnimation(AnimatorType type) {
    if (type == _CurAnimatorType)
        return;
    Handle<VNAnimator> animator = _HolderTransform->GetComponent<VNAnimator>();
    if (!animator) {
        animator = _HolderTransform->AddComponent<VNAnimator>();
        // An animator added here does not know its avatar yet; one found on the holder keeps the
        // link it has.
        animator->avatar = this;
    }
    _Animator = animator;
    animator->setRuntimeAnimatorController(nullptr);
    EngineHelper::PlayAnimation(animator, "start", true);
}

void AvatarEx::ClearAnimation() {
    RemoveIKControls();
    if (_Animator) {
        engine::DestroyImmediate(_Animator);
        _CurAnimatorType = AnimatorType::None;
        _Animator = nullptr;
    }
}

void AvatarEx::RemoveIKControls() {
    // The member is emptied before the first control is destroyed, so code that runs during the
    // destruction finds no half-destroyed list.
    for (const Handle<engine::Component>& control : std::exchange(_IKControls, {}))
        engine::DestroyImmediate(control);
}
