/*
 * Plays the states of one layer and writes the result into a shared pose. A current and a next
 * playback advance side by side; while the next one has a clip, a crossfade runs, and at its end
 * the next becomes the current. Each update samples the clips into buffers of one entry per track,
 * blends those by fade and by layer weight, and copies them to the bones' slots. The buffers,
 * bindings and track pairs are kept between frames and reserved when a state starts. Blending has
 * an SSE2 and a scalar form that must stay in step, operation by operation.
 */
#include "avatar/animation/VNAnimatorStateMachine.h"

#include "avatar/animation/VNAnimationClip.h"
#include "engine/base/NameHash.h"
#include "engine/scene/Node.h"

#include <algorithm>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// Below this a transition reports no progress, which also keeps a duration of 0 out of the
// division.
constexpr float kShortestTransition = 0.001f;

#if defined(__SSE2__)

/// glm's dot product of the lanes, (x + y) + (z + w), in every lane.
inline __m128 Dot(__m128 a, __m128 b) {
    const __m128 products = _mm_mul_ps(a, b);
    // Swaps the neighbours within each half, then the halves: products 1, 2, 3, 4 become 3, 3, 7,
    // 7 and then 10 in each lane.
    const __m128 pairs = _mm_add_ps(products, _mm_shuffle_ps(products, products, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_add_ps(pairs, _mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(1, 0, 3, 2)));
}

/// A zero rotation is none. The same bits as the scalar form below.
inline __m128 Normalized(__m128 rotation) {
    const __m128 length = _mm_sqrt_ps(Dot(rotation, rotation));
    // A zero length makes this infinity times zero, which is NaN; the mask below drops those lanes
    // and puts in no rotation instead.
    const __m128 scaled = _mm_mul_ps(rotation, _mm_div_ps(_mm_set1_ps(1), length));
    const __m128 some = _mm_cmpgt_ps(length, _mm_setzero_ps());
    // _mm_set_ps takes the highest lane first, so this is x, y, z = 0 and w = 1.
    return _mm_or_ps(_mm_and_ps(some, scaled), _mm_andnot_ps(some, _mm_set_ps(1, 0, 0, 0)));
}

/// Normalized for four rotations at once, a lane each, so that they share one square root and one division: each lane
/// by the same operations in the same order, so the bits are the same.
inline void Normalize(__m128 (&rotations)[4]) {
    __m128 x = rotations[0], y = rotations[1], z = rotations[2], w = rotations[3];
    // Turns four rotations into one register of all x, one of all y and so on; the second
    // transpose below undoes it.
    _MM_TRANSPOSE4_PS(x, y, z, w);
    const __m128 length = _mm_sqrt_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_add_ps(_mm_mul_ps(z, z), _mm_mul_ps(w, w))));
    const __m128 scale = _mm_div_ps(_mm_set1_ps(1), length);
    const __m128 some = _mm_cmpgt_ps(length, _mm_setzero_ps());
    // The fallback has 0 in x, y and z, so masking is enough for these; w needs its 1 put in.
    x = _mm_and_ps(some, _mm_mul_ps(x, scale));
    y = _mm_and_ps(some, _mm_mul_ps(y, scale));
    z = _mm_and_ps(some, _mm_mul_ps(z, scale));
    w = _mm_or_ps(_mm_and_ps(some, _mm_mul_ps(w, scale)), _mm_andnot_ps(some, _mm_set1_ps(1)));
    _MM_TRANSPOSE4_PS(x, y, z, w);
    rotations[0] = x, rotations[1] = y, rotations[2] = z, rotations[3] = w;
}

/// Normalizes the rotation of each sample, a zero rotation to none.
void NormalizeRotations(std::span<PoseSample> samples) {
    std::size_t i = 0;
    // Six samples go as one group of four here and two single ones in the loop below.
    for (; i + 4 <= samples.size(); i += 4) {
        __m128 rotations[4];
        for (int lane = 0; lane < 4; ++lane)
            rotations[lane] = _mm_loadu_ps(&samples[i + lane].rotation.x);
        Normalize(rotations);
        for (int lane = 0; lane < 4; ++lane)
            _mm_storeu_ps(&samples[i + lane].rotation.x, rotations[lane]);
    }
    for (; i < samples.size(); ++i)
        _mm_storeu_ps(&samples[i].rotation.x, Normalized(_mm_loadu_ps(&samples[i].rotation.x)));
}

/// Fades each of `from` by `t`, clamped to [0, 1], towards the same of `to`, and leaves the result in `to`:
/// translations linearly, rotations the shorter way round and normalised. By the operations of the scalar form below
/// in its order.
void BlendFrom(std::span<const PoseSample> from, std::span<PoseSample> to, float t) {
    // Callers may pass a share above 1, or a weight below 0; without the clamp the blend would run
    // past its ends.
    t = engine::Clamp01(t);
    const __m128 share = _mm_set1_ps(t), rest = _mm_set1_ps(1 - t);
    // -0.0f has the sign bit alone set, so an xor with it negates a lane and an xor with 0 leaves
    // it.
    const __m128 sign = _mm_set1_ps(-0.0f);
    for (std::size_t i = 0; i < to.size(); ++i) {
        // Both inputs are loaded before anything is stored, since the result replaces `to`. There
        // must be at least as many samples in `from`.
        const __m128 fromPosition = _mm_loadu_ps(&from[i].position.x);
        const __m128 fromRotation = _mm_loadu_ps(&from[i].rotation.x);
        const __m128 toRotation = _mm_loadu_ps(&to[i].rotation.x);
        const __m128 position =
            _mm_add_ps(fromPosition, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(&to[i].position.x), fromPosition), share));
        // The other way round where the dot product is below 0: -t instead of t.
        const __m128 flip = _mm_and_ps(_mm_cmplt_ps(Dot(fromRotation, toRotation), _mm_setzero_ps()), sign);
        // A rotation and its negative turn alike, so negating one side picks the shorter way. With
        // a dot product of -0.5 and t = 0.25 this is 0.75 * from - 0.25 * to.
        const __m128 rotation =
            _mm_add_ps(_mm_mul_ps(fromRotation, rest), _mm_mul_ps(toRotation, _mm_xor_ps(share, flip)));
        _mm_storeu_ps(&to[i].position.x, position);
        _mm_storeu_ps(&to[i].rotation.x, rotation);
    }
    // Left until the loop is done, so that the rotations can be normalised four at a time.
    NormalizeRotations(to);
}

#else

/// A zero rotation is none.
inline Vec4 Normalized(const Vec4& rotation) {
    const float length = std::sqrt(glm::dot(rotation, rotation));
    return length > 0 ? rotation * (1 / length) : Vec4(0, 0, 0, 1);
}

void NormalizeRotations(std::span<PoseSample> samples) {
    for (PoseSample& sample : samples)
        sample.rotation = Normalized(sample.rotation);
}

/// Fades each of `from` by `t`, clamped to [0, 1], towards the same of `to`, and leaves the result in `to`:
/// translations linearly, rotations the shorter way round and normalised.
void BlendFrom(std::span<const PoseSample> from, std::span<PoseSample> to, float t) {
    t = engine::Clamp01(t);
    for (std::size_t i = 0; i < to.size(); ++i) {
        const PoseSample& a = from[i];
        const PoseSample& b = to[i];
        const float toward = glm::dot(a.rotation, b.rotation) < 0 ? -t : t;
        // Both values are worked out before the assignment below, because `b` refers to the very
        // sample that it overwrites.
        const Vec4 position = a.position + (b.position - a.position) * t;
        const Vec4 rotation = Normalized(a.rotation * (1 - t) + b.rotation * toward);
        to[i] = {position, rotation};
    }
}

#endif

// The rotation is laid out as x, y, z, w by name, the order in which the blending and the way back
// to a quaternion read it.
PoseSample SampleOf(const Vec3& position, const Quat& rotation) {
    return {Vec4(position, 0), Vec4(rotation.x, rotation.y, rotation.z, rotation.w)};
}

} // namespace

// The state's own speed scales the step. The accumulated time is never wrapped, and it also runs
// for a clip without length.
void VNAnimatorStateMachine::Playback::Advance(float step) {
    const VNAnimationClip* playing = clip();
    if (!playing)
        return;
    accumedTime += step * state->speed;
    // A single pose has no length to move through.
    if (playing->length > 0)
        normalizedTime += step * state->speed / playing->length;
    // A clip that does not loop is held at its end, or at its start when played backwards. A
    // looping one may pass 1 up to its maximum, which leaves room for the seam: with a maximum of
    // 1.05, 1.03 stays and 1.06 becomes 0.06.
    if (!playing->isLooping)
        normalizedTime = engine::Clamp01(normalizedTime);
    else if (normalizedTime >= maxNormalizedTime)
        normalizedTime = glm::fract(normalizedTime);
}

void VNAnimatorStateMachine::Playback::Start(StatePtr played, float normalized, float maxNormalized, float accumed) {
    state = std::move(played);
    normalizedTime = normalized;
    maxNormalizedTime = maxNormalized;
    accumedTime = accumed;
}

void VNAnimatorStateMachine::AddState(StatePtr state) {
    if (state)
        states.push_back(std::move(state));
}

// Names are hashed anew on each search, so a renamed state is found under its new name. Of two
// states with one name the first is found.
VNAnimatorStateMachine::StatePtr VNAnimatorStateMachine::FindState(std::int32_t stateNameHash) const {
    for (const StatePtr& state : states) {
        if (state && engine::NameHash(state->name) == stateNameHash)
            return state;
    }
    return nullptr;
}

// Puts the state into the next playback, replacing one that was still fading in; the fade then
// starts again from 0 while the current state plays on. A state without a clip is treated like an
// unknown one: nothing changes and the result is null.
VNAnimatorStateMachine::StatePtr VNAnimatorStateMachine::ChangeState(std::int32_t stateNameHash, float normalizedTime,
                                                                     float transitionTime) {
    StatePtr state = FindState(stateNameHash);
    if (!state || !state->clip)
        return nullptr;
    const VNAnimationClip& clip = *state->clip;
    const bool hasSeam = clip.frameCount > 1 && clip.length > 0 && clip.frameRate > 0;
    // The seam adds one frame to the loop, as a share of the clip's length: 2 s at 10 frames per
    // second gives 1 + 0.1 / 2 = 1.05. The accumulated time starts at the matching second, so 0.25
    // of 2 s is 0.5.
    m_next.Start(state, normalizedTime, hasSeam ? 1 + clip.frameTime() / clip.length : 1, clip.length * normalizedTime);
    _TransitionTime = transitionTime;
    // Comes before the promotion, while the new clip is still in the next playback, whose binding
    // gets the room.
    ReserveFor(*state->clip);
    // With nothing to fade from, the new state becomes the current one at once, whatever the
    // transition time.
    if (m_current.state)
        _CurrTransitionTime = 0;
    else
        PromoteNextState();
    return state;
}

// Asking for the tracks here also builds them, so that this work falls on the change of state and
// not on the first frame. With 60 tracks playing and 80 coming, each sample buffer gets room for
// 80.
void VNAnimatorStateMachine::ReserveFor(VNAnimationClip& next) {
    const std::size_t tracks = next.tracks().size();
    std::size_t most = tracks;
    if (VNAnimationClip* playing = m_current.clip()) {
        most = std::max(most, playing->tracks().size());
        m_current.binding.Reserve(playing->tracks().size());
    }
    m_next.binding.Reserve(tracks);
    // Either clip may lead, and a seam swaps the buffers of the samples.
    for (std::vector<PoseSample>* samples : {&m_leading, &m_fadingOut, &m_scratch})
        samples->reserve(most);
    m_pairing.pairs.reserve(most);
}

// The swap carries the binding along with the state, so its looked-up slots stay usable. The old
// state is dropped from the next playback, which ends the fade. Listeners come last: they see the
// new state as current and may change it again.
void VNAnimatorStateMachine::PromoteNextState() {
    std::swap(m_current, m_next);
    m_next.Start();
    ManualSyncSubAnimations();
}

void VNAnimatorStateMachine::ManualSyncSubAnimations() {
    // A copy of the pointer keeps the state, and the name handed to the listeners, alive even if
    // one of them changes the state.
    const StatePtr state = m_current.state;
    if (!state)
        return;
    // Runs over a copy of the list, since a listener may add or remove listeners.
    for (const auto& listener : std::vector(OnSyncState)) {
        if (listener)
            listener(state->name);
    }
}

float VNAnimatorStateMachine::GetTransitionNormalizedTime() const {
    return _TransitionTime < kShortestTransition ? 0 : _CurrTransitionTime / _TransitionTime;
}

// Both playbacks advance first, then the pose is written, and the promotion comes at the end. The
// last frame of a fade is thus still blended, at its full share, before the old state goes.
// Without a current clip the pose is left alone.
void VNAnimatorStateMachine::Update(float deltaTime, float speed, float layerWeight,
                                    VNAnimatorLayerBlendingMode layerBlendingMode, SkeletonPose& pose) {
    const float step = deltaTime * speed;
    m_current.Advance(step);
    m_next.Advance(step);
    if (!m_current.clip())
        return;

    const bool fading = m_next.clip() != nullptr;
    // The fade runs on the animator's step without the states' own speeds, so a speed of 0 holds
    // it too. Capped at the duration, its share ends at exactly 1: 0.1 of 0.4 s is 0.25.
    if (fading)
        _CurrTransitionTime = std::min(_CurrTransitionTime + step, _TransitionTime);
    BlendingAnimation(layerWeight, layerBlendingMode, fading ? GetTransitionNormalizedTime() : 0, pose);
    if (fading && _CurrTransitionTime >= _TransitionTime)
        PromoteNextState();
}

void VNAnimatorStateMachine::Sample(const Playback& playback, const ClipTracks& tracks,
                                    std::vector<PoseSample>& poses) {
    // Past its end a looping clip goes straight from its last pose to its first, within one frame.
    const VNAnimationClip& clip = *playback.clip();
    const float normalizedTime = playback.normalizedTime;
    poses.resize(tracks.size());
    // Within the seam the time is above 1, and the clamp gives the last pose there.
    tracks.Sample(engine::Clamp01(normalizedTime) * clip.length, poses);
    // How far into the extra frame the time is. For 2 s at 10 frames per second, 1.025 gives 0.025
    // * 2 / 0.1 = 0.5, halfway from the last pose to the first.
    const float seam = normalizedTime > 1 ? (normalizedTime - 1) * clip.length / clip.frameTime() : 0;
    if (seam <= 0)
        return;
    m_scratch.resize(tracks.size());
    tracks.Sample(0, m_scratch);
    // The blend leaves its result in its second argument, here the first pose in the scratch
    // buffer; the swap hands that over without copying. `poses` must therefore be another buffer
    // than the scratch one.
    BlendFrom(poses, m_scratch, seam);
    std::swap(poses, m_scratch);
}

// Gives, for each track of the leading clip, the track of the other clip that moves the same bone,
// or -1. The answer depends on the two sets of tracks and on the pose's slots, so it is kept until
// one of their ids or the generation changes.
std::span<const int> VNAnimatorStateMachine::PairsOf(const ClipTracks& tracks, std::span<const int> slots,
                                                     const ClipTracks& previous, std::span<const int> previousSlots,
                                                     const SkeletonPose& pose) {
    if (m_pairing.tracks == tracks.id() && m_pairing.previous == previous.id() &&
        m_pairing.generation == pose.generation())
        return m_pairing.pairs;
    m_pairing.tracks = tracks.id();
    m_pairing.previous = previous.id();
    m_pairing.generation = pose.generation();
    // Of two tracks of one bone the first counts.
    m_pairing.bySlot.assign(pose.size(), -1);
    // Goes backwards so that the first track writes last: if tracks 2 and 5 share slot 7, 5 is
    // entered and then replaced by 2.
    for (std::size_t track = previous.size(); track-- > 0;) {
        if (const int slot = previousSlots[track]; slot >= 0)
            m_pairing.bySlot[slot] = static_cast<int>(track);
    }
    m_pairing.pairs.resize(tracks.size());
    for (std::size_t track = 0; track < tracks.size(); ++track) {
        const int slot = slots[track];
        const int other = slot >= 0 ? m_pairing.bySlot[slot] : -1;
        // Sharing a slot is not enough; the name hashes must agree as well, or the track counts as
        // having no partner.
        m_pairing.pairs[track] = other >= 0 && previous.nameHash(other) == tracks.nameHash(track) ? other : -1;
    }
    return m_pairing.pairs;
}

void VNAnimatorStateMachine::BlendingAnimation(float layerWeight, VNAnimatorLayerBlendingMode layerBlendingMode,
                                               float fade, SkeletonPose& pose) {
    // The later clip that has a rest pose decides which bones are written.
    const bool toSecond = m_next.clip() && m_next.clip()->initPose();
    Playback& leading = toSecond ? m_next : m_current;
    Playback* fadingOut = toSecond && m_current.clip() ? &m_current : nullptr;
    if (!leading.clip())
        return;
    const ClipTracks& tracks = leading.clip()->tracks();
    // Sized while one clip plays, so that the first crossfade finds the room.
    m_pairing.bySlot.reserve(pose.size());
    Sample(leading, tracks, m_leading);
    const std::span<const int> slots = leading.binding.SlotsOf(tracks, pose);

    m_scratch.resize(tracks.size());
    if (fadingOut) {
        const ClipTracks& previous = fadingOut->clip()->tracks();
        Sample(*fadingOut, previous, m_fadingOut);
        const std::span<const int> pairs =
            PairsOf(tracks, slots, previous, fadingOut->binding.SlotsOf(previous, pose), pose);
        for (std::size_t track = 0; track < slots.size(); ++track) {
            const int other = pairs[track];
            // A bone that the outgoing clip lacks gets the leading sample on both sides of the
            // blend, so it takes the new clip's pose at once instead of fading.
            m_scratch[track] = other >= 0 ? m_fadingOut[other] : m_leading[track];
        }
        // Goes from the outgoing clip at 0 to the leading one at 1.
        BlendFrom(m_scratch, m_leading, fade);
    }
    if (layerWeight < 1) {
        // An override layer fades in from the rest pose of its own clip, other modes from what the
        // layers below have left in the pose. With a rest position of 1, a sample of 3 and a
        // weight of 0.25, an override layer writes 1.5. A track without a slot blends with itself,
        // as it is not written anyway.
        const bool fromRest = layerBlendingMode == VNAnimatorLayerBlendingMode::Override;
        for (std::size_t track = 0; track < slots.size(); ++track) {
            const BonePose& rest = tracks.rest(track);
            const int slot = slots[track];
            m_scratch[track] = fromRest    ? SampleOf(rest.position, rest.rotation)
                               : slot >= 0 ? SampleOf(pose[slot].position, pose[slot].rotation)
                                           : m_leading[track];
        }
        BlendFrom(m_scratch, m_leading, layerWeight);
    }

    // BlendFrom normalises its own result, but at full weight, with no fade or seam, the samples
    // come here straight from the curves.
    NormalizeRotations(m_leading);
    // Bones of the pose without a track here keep what the rest pose or a lower layer gave them.
    // If two tracks share a slot, the later one stays.
    for (std::size_t track = 0; track < slots.size(); ++track) {
        if (const int slot = slots[track]; slot >= 0) {
            const Vec4& rotation = m_leading[track].rotation;
            pose[slot].position = m_leading[track].position;
            pose[slot].rotation = engine::MakeQuat(rotation.x, rotation.y, rotation.z, rotation.w);
        }
    }
}
