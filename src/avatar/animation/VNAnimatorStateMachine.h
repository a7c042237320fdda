#pragma once

#include "avatar/animation/BoneTrack.h"
#include "avatar/animation/SkeletonPose.h"
#include "core/Types.h"

#include <string>

class VNAnimationClip;

enum class VNAnimatorLayerBlendingMode {
    /// The layer's weight blends from the rest pose of its clips.
    Override,
    /// The layer's weight blends from the pose that the bones already have.
    Additive,
};

struct VNAnimatorState {
    /// Not held: once its owner releases it, the clip poses nothing.
    std::shared_ptr<VNAnimationClip> clip;
    std::string name;
    float speed = 1;
};

/// One layer of an animator: plays a state, crossfades to the next, and writes the blended pose to the bones.
class VNAnimatorStateMachine {
public:
    using StatePtr = std::shared_ptr<VNAnimatorState>;

    /// A state with its place in its clip.
    struct Playback {
        StatePtr state;
        float normalizedTime = 0;
        /// Where a looping clip wraps: one frame past its end, which closes the seam to its start.
        float maxNormalizedTime = 1;
        /// Clip seconds, never wrapped.
        float accumedTime = 0;
        /// Kept across states, so that a change of state allocates nothing.
        ClipBinding binding;

        VNAnimationClip* clip() const { return state ? state->clip.get() : nullptr; }
        void Advance(float step);
        /// Plays the state from that point; all zero for none.
        void Start(StatePtr played = nullptr, float normalized = 0, float maxNormalized = 1, float accumed = 0);
    };

    void AddState(StatePtr state);
    StatePtr FindState(std::int32_t stateNameHash) const;
    /// Fades to the state, or starts it at once when nothing plays. Null, changing nothing, when there is no such state
    /// or it has no clip.
    StatePtr ChangeState(std::int32_t stateNameHash, float normalizedTime, float transitionTime);
    void Stop() {
        m_current.Start();
        m_next.Start();
    }
    void ClearCurrentStateInfo() { m_current.Start(); }
    /// Tells the listeners the current state's name.
    void ManualSyncSubAnimations();

    /// Poses the bones. Allocates nothing once it has played its clips on this pose, except in the listeners of a
    /// crossfade that ends.
    void Update(float deltaTime, float speed, float layerWeight, VNAnimatorLayerBlendingMode layerBlendingMode,
                SkeletonPose& pose);

    const Playback& current() const { return m_current; }
    const Playback& next() const { return m_next; }
    const StatePtr& GetCurrState() const { return m_current.state; }
    const StatePtr& GetNextState() const { return m_next.state; }
    float GetCurrStateNormalizedTime() const { return m_current.normalizedTime; }
    float GetCurrStateAccumedTime() const { return m_current.accumedTime; }
    float GetNextStateNormalizedTime() const { return m_next.normalizedTime; }
    float GetNextStateAccumedTime() const { return m_next.accumedTime; }
    float transitionTime() const { return _TransitionTime; }
    float GetTransitionNormalizedTime() const;

    /// Run whenever a state becomes current.
    std::vector<std::function<void(const std::string& stateName)>> OnSyncState;
    std::vector<StatePtr> states;

private:
    void PromoteNextState();
    /// Makes room for a crossfade between the current clip and `next`, so that posing it allocates nothing.
    void ReserveFor(VNAnimationClip& next);
    /// Poses the bones with the current state, faded by `fade` towards the next.
    void BlendingAnimation(float layerWeight, VNAnimatorLayerBlendingMode layerBlendingMode, float fade,
                           SkeletonPose& pose);
    /// For each track of `tracks`, the track of `previous` that poses the same bone under the same name, or -1; worked
    /// out again only when either set of tracks or the pose's bones change.
    std::span<const int> PairsOf(const ClipTracks& tracks, std::span<const int> slots, const ClipTracks& previous,
                                 std::span<const int> previousSlots, const SkeletonPose& pose);
    /// Into `poses`, one for each track.
    void Sample(const Playback& playback, const ClipTracks& tracks, std::vector<PoseSample>& poses);

    Playback m_current;
    Playback m_next;
    float _TransitionTime = 0;
    float _CurrTransitionTime = 0;

    // Room for a frame's samples, kept to save allocations.
    std::vector<PoseSample> m_leading;
    std::vector<PoseSample> m_fadingOut;
    std::vector<PoseSample> m_scratch;
    struct Pairing {
        std::uint64_t tracks = 0;
        std::uint64_t previous = 0;
        std::uint64_t generation = 0;
        std::vector<int> pairs;
        /// The first track of the previous clip that poses each slot, or -1.
        std::vector<int> bySlot;
    };
    Pairing m_pairing;
};
