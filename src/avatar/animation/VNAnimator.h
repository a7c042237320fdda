#pragma once

#include "avatar/animation/SkeletonPose.h"
#include "avatar/animation/VNRuntimeAnimatorController.h"
#include "engine/scene/Component.h"

#include <map>
#include <string_view>

class AvatarRig;

namespace ADE {
class SkeletonDataEntity;
}

/// A state as it plays; all zero for no state.
struct VNAnimatorStateInfo {
    /// The name hash of the layer's name followed by the state's.
    std::int32_t fullPathHash = 0;
    bool loop = false;
    float normalizedTime = 0;
    float accumedTime = 0;
    std::int32_t shortNameHash = 0;
    float speed = 0;
    float length = 0;
};

/// Every frame puts the bones into the rest pose, runs the controller's layers over them and turns the bones that have
/// a rotation goal. A forced pose replaces all of that.
class VNAnimator final : public engine::Component {
public:
    enum class IKGoal { Neck };

    /// While set, no animator advances and every play starts at once at time 0.
    static bool stopAtStartion();
    static void setStopAtStartion(bool stop);

    const Ref<ADE::SkeletonDataEntity>& skeletonData() const { return _SkeletonData; }
    void setSkeletonData(Ref<ADE::SkeletonDataEntity> restPose) { _SkeletonData = std::move(restPose); }
    const Ref<ADE::SkeletonDataEntity>& forcePoseSkeletonData() const { return _ForcePoseSkeletonData; }
    void setForcePoseSkeletonData(Ref<ADE::SkeletonDataEntity> pose) { _ForcePoseSkeletonData = std::move(pose); }
    const std::shared_ptr<IVNRuntimeAnimatorController>& runtimeAnimatorController() const { return _Controller; }
    void setRuntimeAnimatorController(std::shared_ptr<IVNRuntimeAnimatorController> controller) {
        _Controller = std::move(controller);
    }
    /// A second factor on the time step, beside `speed`.
    float timeScale() const { return _TimeScale; }
    void setTimeScale(float scale) { _TimeScale = scale; }

    int layerCount() const { return _Controller ? static_cast<int>(_Controller->layers.size()) : 0; }
    /// Null when there is no such layer.
    VNRuntimeAnimatorController::LayerPtr GetLayer(int layerIndex) const;
    /// -1 when there is no such layer.
    int GetLayerIndex(std::string_view layerName) const;
    std::string GetLayerName(int layerIndex) const;
    float GetLayerWeight(int layerIndex) const;
    void SetLayerWeight(int layerIndex, float weight);

    /// The layer index is clamped. An unknown state changes nothing.
    void Play(std::string_view stateName, int layerIndex, float normalizedTime, float transitionTime);
    void Play(std::int32_t stateNameHash, int layerIndex, float normalizedTime, float transitionTime);
    void Play(std::int32_t stateNameHash, const VNAnimatorControllerLayer& layer, float normalizedTime,
              float transitionTime);
    void Stop();
    void Pause() { speed = 0; }
    void Resume() { speed = 1; }

    /// `rot` turns the animated bone in world space.
    void SetIKRotation(IKGoal goal, const Quat& rot);
    void SetIKRotationWeight(IKGoal goal, float w);
    void RemoveIKRotation(IKGoal goal);

    VNAnimatorStateInfo GetCurrentAnimatorStateInfo(int layerIndex) const;
    VNAnimatorStateInfo GetNextAnimatorStateInfo(int layerIndex) const;
    float GetTransitionNormalizedTime(int layerIndex) const;
    static void ClearAnimationStateInfo(VNAnimatorStateInfo& stateInfo) { stateInfo = {}; }

    /// An update with a given time step; a failure raises the error box.
    void Update(float deltaTime);

    /// When set, the animator follows this avatar's skeleton and ignores the two fields below.
    Handle<AvatarRig> avatar;
    Handle<Node> rootBone;
    /// Looked up again when its size changes, or when its bones are destroyed or moved or gain or lose children.
    BoneMap boneMap;
    float speed = 1;

private:
    /// Its bone is looked up whenever the pose takes its bones again, since a rebuild replaces them.
    struct IKItemRotation {
        float weight = 1;
        Quat targetRotation = engine::kNoRotation;
        int slot = -1;
        std::uint64_t generation = 0;
    };

    void Update() override;
    void OnDestroy() override;
    void _Update(float deltaTime);
    void ApplyRotationGoals();
    const BoneMap& currentBones() const;
    /// Makes the goal's entry when its bone exists.
    IKItemRotation* FindOrAddGoal(IKGoal goal);

    std::shared_ptr<IVNRuntimeAnimatorController> _Controller;
    float _TimeScale = 1;
    Ref<ADE::SkeletonDataEntity> _SkeletonData;
    Ref<ADE::SkeletonDataEntity> _ForcePoseSkeletonData;
    std::map<std::int32_t, IKItemRotation> _RotationIKItems;
    SkeletonPose m_pose;
};
