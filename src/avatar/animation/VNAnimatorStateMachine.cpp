#include "avatar/animation/VNAnimatorStateMachine.h"

#include "avatar/animation/VNAnimationClip.h"
#include "engine/base/NameHash.h"
#include "engine/scene/Node.h"

namespace {

constexpr float kShortestTransition = 0.001f;

BonePose Blend(const BonePose& from, const BonePose& to, float t) {
    return {engine::Lerp(from.position, to.position, t), engine::Lerp(from.rotation, to.rotation, t)};
}

/// A moment of a clip. Past its end a looping clip goes straight from its last pose to its first, within one frame.
class Moment {
public:
    Moment(const VNAnimationClip* clip, float normalizedTime) {
        if (!clip)
            return;
        m_time = engine::Clamp01(normalizedTime) * clip->length;
        if (normalizedTime > 1)
            m_seam = (normalizedTime - 1) * clip->length / clip->frameTime();
    }

    BonePose Sample(const BoneTrack& track) const {
        const BonePose pose = track.Sample(m_time);
        return m_seam > 0 ? Blend(pose, track.Sample(0), m_seam) : pose;
    }

private:
    float m_time = 0;
    float m_seam = 0;
};

} // namespace

void VNAnimatorStateMachine::Playback::Advance(float step) {
    const VNAnimationClip* playing = clip();
    if (!playing)
        return;
    accumedTime += step * state->speed;
    // A single pose has no length to move through.
    if (playing->length > 0)
        normalizedTime += step * state->speed / playing->length;
    if (!playing->isLooping)
        normalizedTime = engine::Clamp01(normalizedTime);
    else if (normalizedTime >= maxNormalizedTime)
        normalizedTime = glm::fract(normalizedTime);
}

void VNAnimatorStateMachine::AddState(StatePtr state) {
    if (state)
        states.push_back(std::move(state));
}

VNAnimatorStateMachine::StatePtr VNAnimatorStateMachine::FindState(std::int32_t stateNameHash) const {
    for (const StatePtr& state : states) {
        if (state && engine::NameHash(state->name) == stateNameHash)
            return state;
    }
    return nullptr;
}

VNAnimatorStateMachine::StatePtr VNAnimatorStateMachine::ChangeState(std::int32_t stateNameHash, float normalizedTime,
                                                                     float transitionTime) {
    StatePtr state = FindState(stateNameHash);
    if (!state || !state->clip)
        return nullptr;
    const VNAnimationClip& clip = *state->clip;
    const bool hasSeam = clip.frameCount > 1 && clip.length > 0 && clip.frameRate > 0;
    m_next = {state, normalizedTime, hasSeam ? 1 + clip.frameTime() / clip.length : 1, clip.length * normalizedTime};
    _TransitionTime = transitionTime;
    if (m_current.state)
        _CurrTransitionTime = 0;
    else
        PromoteNextState();
    return state;
}

void VNAnimatorStateMachine::PromoteNextState() {
    m_current = std::exchange(m_next, {});
    ManualSyncSubAnimations();
}

void VNAnimatorStateMachine::ManualSyncSubAnimations() {
    const StatePtr state = m_current.state;
    if (!state)
        return;
    for (const auto& listener : std::vector(OnSyncState)) {
        if (listener)
            listener(state->name);
    }
}

float VNAnimatorStateMachine::GetTransitionNormalizedTime() const {
    return _TransitionTime < kShortestTransition ? 0 : _CurrTransitionTime / _TransitionTime;
}

void VNAnimatorStateMachine::Update(float deltaTime, float speed, float layerWeight,
                                    VNAnimatorLayerBlendingMode layerBlendingMode, const BoneMap& allBones) {
    const float step = deltaTime * speed;
    m_current.Advance(step);
    m_next.Advance(step);
    if (!m_current.clip())
        return;

    const bool fading = m_next.clip() != nullptr;
    if (fading)
        _CurrTransitionTime = std::min(_CurrTransitionTime + step, _TransitionTime);
    BlendingAnimation(layerWeight, layerBlendingMode, m_current.clip(), fading ? GetTransitionNormalizedTime() : 0,
                      m_current.normalizedTime, m_next.clip(), m_next.normalizedTime, allBones);
    if (fading && _CurrTransitionTime >= _TransitionTime)
        PromoteNextState();
}

void VNAnimatorStateMachine::BlendingAnimation(float layerWeight, VNAnimatorLayerBlendingMode layerBlendingMode,
                                               VNAnimationClip* clip1, float weight1, float normalizedTime1,
                                               VNAnimationClip* clip2, float normalizedTime2,
                                               const BoneMap& mainAvatarBoneMap) {
    // The later clip that has a rest pose decides which bones are written.
    const bool toSecond = clip2 && clip2->initPose();
    VNAnimationClip* leading = toSecond ? clip2 : clip1;
    VNAnimationClip* fadingOut = toSecond ? clip1 : nullptr;
    if (!leading)
        return;
    const Moment leadingMoment(leading, toSecond ? normalizedTime2 : normalizedTime1);
    const Moment fadingMoment(fadingOut, normalizedTime1);

    for (const auto& [nameHash, track] : leading->tracks()) {
        const auto entry = mainAvatarBoneMap.find(nameHash);
        Node* bone = entry == mainAvatarBoneMap.end() ? nullptr : entry->second.get();
        if (!bone)
            continue;

        BonePose pose = leadingMoment.Sample(track);
        if (const BoneTrack* previous = fadingOut ? fadingOut->FindTrack(nameHash) : nullptr)
            pose = Blend(fadingMoment.Sample(*previous), pose, weight1);
        if (layerWeight < 1) {
            const bool fromRest = layerBlendingMode == VNAnimatorLayerBlendingMode::Override;
            pose = Blend(fromRest ? track.rest() : BonePose{bone->localPosition(), bone->localRotation()}, pose,
                         layerWeight);
        }
        bone->setLocalPosition(pose.position);
        bone->setLocalRotation(pose.rotation);
    }
}
