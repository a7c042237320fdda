/*
 * Drives one skeleton from the layers of a controller. Each update binds the pose to the current
 * bones, lays the rest pose, lets the layers write over it from the lowest index up, turns the
 * bones with a rotation goal and sets the nodes once at the end. Playback state lives in the
 * layers' state machines, so the calls that play, stop or describe states find a layer and pass on
 * to its machine.
 */
#include "avatar/animation/VNAnimator.h"

#include "avatar/AvatarRig.h"
#include "avatar/BoneHashNameHelper.h"
#include "avatar/animation/VNAnimationClip.h"
#include "document/entities/SkeletonDataEntity.h"
#include "engine/base/NameHash.h"
#include "engine/base/Time.h"
#include "engine/scene/Node.h"
#include "ui/BootStringTable.h"
#include "ui/TipCriticalErrorWindow.h"

namespace {

struct Switches {
    bool _StopAtStartion = false;
};

// The result is also the key of the goal's entry, so setting, weighing and removing a goal meet at
// the same one.
std::int32_t BoneOf(VNAnimator::IKGoal goal) {
    return goal == VNAnimator::IKGoal::Neck ? BoneHashNameHelper::boneHashNameTable()[BoneHashNameHelper::Neck1] : 0;
}

// The full path joins both names without a separator: layer "Base" and state "Idle" give the hash
// of "BaseIdle".
VNAnimatorStateInfo Describe(const VNAnimatorControllerLayer& layer, const VNAnimatorStateMachine::Playback& playback) {
    const VNAnimationClip* clip = playback.clip();
    if (!clip)
        return {};
    return {
        .fullPathHash = engine::NameHash(layer.name + playback.state->name),
        .loop = clip->isLooping,
        .normalizedTime = playback.normalizedTime,
        .accumedTime = playback.accumedTime,
        .shortNameHash = engine::NameHash(playback.state->name),
        .speed = playback.state->speed,
        .length = clip->length,
    };
}

} // namespace

bool VNAnimator::stopAtStartion() {
    return Global<Switches>()._StopAtStartion;
}
void VNAnimator::setStopAtStartion(bool stop) {
    Global<Switches>()._StopAtStartion = stop;
}

// Without a controller the layer count is 0, so no index passes and the null controller is not
// touched.
VNRuntimeAnimatorController::LayerPtr VNAnimator::GetLayer(int layerIndex) const {
    return layerIndex >= 0 && layerIndex < layerCount() ? _Controller->layers[layerIndex] : nullptr;
}

int VNAnimator::GetLayerIndex(std::string_view layerName) const {
    for (int i = 0; i < layerCount(); ++i) {
        if (_Controller->layers[i]->name == layerName)
            return i;
    }
    return -1;
}

std::string VNAnimator::GetLayerName(int layerIndex) const {
    const auto layer = GetLayer(layerIndex);
    return layer ? layer->name : "";
}

float VNAnimator::GetLayerWeight(int layerIndex) const {
    const auto layer = GetLayer(layerIndex);
    return layer ? layer->defaultWeight : 0;
}

// The weight is stored in the controller's own layer, so it holds for whoever else uses that
// controller. Layer 0 stores it too, but the update runs that layer at full weight.
void VNAnimator::SetLayerWeight(int layerIndex, float weight) {
    if (const auto layer = GetLayer(layerIndex))
        layer->defaultWeight = engine::Clamp01(weight);
    else
        Log::Error("Can not find the layer you want.");
}

void VNAnimator::Play(std::string_view stateName, int layerIndex, float normalizedTime, float transitionTime) {
    Play(engine::NameHash(stateName), layerIndex, normalizedTime, transitionTime);
}

void VNAnimator::Play(std::int32_t stateNameHash, int layerIndex, float normalizedTime, float transitionTime) {
    // With 3 layers, index 7 becomes 2 and -1 becomes 0. With none, the upper bound is -1, which
    // GetLayer turns into null, so nothing plays.
    if (const auto layer = GetLayer(std::min(std::max(layerIndex, 0), layerCount() - 1)))
        Play(stateNameHash, *layer, normalizedTime, transitionTime);
}

void VNAnimator::Play(std::int32_t stateNameHash, const VNAnimatorControllerLayer& layer, float normalizedTime,
                      float transitionTime) {
    if (!_Controller)
        return;
    // A change of state can call listeners, and they may drop the layer; this reference keeps its
    // machine alive until the call returns.
    const std::shared_ptr<VNAnimatorStateMachine> machine = layer.stateMachine;
    if (stopAtStartion()) {
        // A machine that still has a current state would fade to the new one. Cleared first, it
        // takes the new state at once.
        machine->ClearCurrentStateInfo();
        machine->ChangeState(stateNameHash, 0, 0);
    } else {
        // The smallest duration still counts as a transition in the machine, where a shorter one
        // reports a progress of 0. A step of 0.016 then finishes the fade within one update.
        machine->ChangeState(stateNameHash, WrapNormalizedTime(normalizedTime),
                             transitionTime > 0 ? transitionTime : 0.001f);
    }
}

void VNAnimator::Stop() {
    for (int i = 0; i < layerCount(); ++i)
        _Controller->layers[i]->stateMachine->Stop();
}

const BoneMap& VNAnimator::currentBones() const {
    return avatar ? avatar->allBoneMap() : boneMap;
}

// A goal that already has an entry stays adjustable while its bone is missing; a new entry needs
// the bone. A weight set before any rotation makes an entry whose target is no rotation.
VNAnimator::IKItemRotation* VNAnimator::FindOrAddGoal(IKGoal goal) {
    const std::int32_t bone = BoneOf(goal);
    return _RotationIKItems.contains(bone) || currentBones().contains(bone) ? &_RotationIKItems[bone] : nullptr;
}

void VNAnimator::SetIKRotation(IKGoal goal, const Quat& rot) {
    if (IKItemRotation* item = FindOrAddGoal(goal))
        item->targetRotation = rot;
    else
        Log::Error("SetIKRotation wrong. bone of goal not found:Neck");
}

void VNAnimator::SetIKRotationWeight(IKGoal goal, float w) {
    if (IKItemRotation* item = FindOrAddGoal(goal))
        item->weight = w;
}

void VNAnimator::RemoveIKRotation(IKGoal goal) {
    _RotationIKItems.erase(BoneOf(goal));
}

VNAnimatorStateInfo VNAnimator::GetCurrentAnimatorStateInfo(int layerIndex) const {
    const auto layer = GetLayer(layerIndex);
    return layer ? Describe(*layer, layer->stateMachine->current()) : VNAnimatorStateInfo();
}

VNAnimatorStateInfo VNAnimator::GetNextAnimatorStateInfo(int layerIndex) const {
    const auto layer = GetLayer(layerIndex);
    return layer ? Describe(*layer, layer->stateMachine->next()) : VNAnimatorStateInfo();
}

float VNAnimator::GetTransitionNormalizedTime(int layerIndex) const {
    const auto layer = GetLayer(layerIndex);
    return layer ? layer->stateMachine->GetTransitionNormalizedTime() : 0;
}

void VNAnimator::Update() {
    _Update(engine::Time::deltaTime());
}

void VNAnimator::Update(float deltaTime) {
    try {
        _Update(deltaTime);
    } catch (...) {
        Log::Exception("VNAnimator.Update");
        TipCriticalErrorWindow::ShowMe({}, BootStringTable::Get("GeneralError"),
                                       TipCriticalErrorWindow::ActionType::Relogin_QuitApp);
    }
}

void VNAnimator::OnDestroy() {
    _SkeletonData = nullptr;
    _ForcePoseSkeletonData = nullptr;
}

void VNAnimator::_Update(float deltaTime) {
    if (avatar) {
        // Taken anew on each update, because the avatar's root may have been replaced since the
        // last one.
        rootBone = avatar->rootBone();
        if (_SkeletonData != avatar->skeletonData())
            _SkeletonData = avatar->skeletonData();
    }
    if (!_Controller || !rootBone)
        return;
    // The layers are not reached, so their states stand still while a pose is forced, and rotation
    // goals have no effect.
    if (_ForcePoseSkeletonData) {
        _ForcePoseSkeletonData->SetPose(rootBone->parent(), currentBones());
        return;
    }
    // Bind comes first: Begin fills the transforms of the slots that it lays out.
    m_pose.Bind(currentBones());
    m_pose.Begin(_SkeletonData.get(), *rootBone);

    // A step of 0 still samples and sets the pose. The animator's speed goes to the machines
    // separately: 0.02 s at a time scale of 0.5 and a speed of 2 moves them by 0.02 s.
    const float step = stopAtStartion() ? 0 : deltaTime * _TimeScale;
    // A state's listeners may add or remove layers.
    for (int i = 0; i < layerCount(); ++i) {
        const VNAnimatorControllerLayer& layer = *_Controller->layers[i];
        // Holds the machine while its update runs, even if a listener removes the layer. The
        // layer's own fields are read before that call starts.
        const std::shared_ptr<VNAnimatorStateMachine> machine = layer.stateMachine;
        machine->Update(step, speed, i == 0 ? 1 : layer.defaultWeight,
                        i == 0 ? VNAnimatorLayerBlendingMode::Override : layer.blendingMode, m_pose);
    }
    // The goals build on the finished result of the layers, and must be in the pose before it is
    // set on the nodes.
    ApplyRotationGoals();
    m_pose.Apply();
}

void VNAnimator::ApplyRotationGoals() {
    for (auto& [nameHash, item] : _RotationIKItems) {
        // Slots are numbers within one binding of the pose, so one from an earlier generation may
        // mean another bone.
        if (item.generation != m_pose.generation()) {
            item.slot = m_pose.SlotOf(nameHash);
            item.generation = m_pose.generation();
        }
        if (item.weight == 0 || item.slot < 0)
            continue;
        engine::LocalTransform& bone = m_pose[item.slot];
        const Quat parent = m_pose.ParentRotation(item.slot);
        // Moves the world-space turn into the parent's space: multiplied by the parent's rotation,
        // this gives target * parent * bone, the animated world rotation turned by the target. A
        // bone at 30 degrees in the world with a target of 20 about the same axis ends at 50, or
        // at 40 with a weight of 0.5.
        const Quat goal = glm::conjugate(parent) * item.targetRotation * parent * bone.rotation;
        bone.rotation = glm::normalize(engine::Lerp(bone.rotation, goal, item.weight));
    }
}
