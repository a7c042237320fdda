/*
 * Keeps an avatar moving by drawing clip names by weight and playing them on two animator layers.
 * FrameUpdate waits until the main clip is nearly over, then selects a name and hands it to
 * PlayWhenFound. Once the clip is there it becomes the only state of its layer, and
 * OnMainClipStarted records it, starts an eye clip and passes the name on to the followers. The
 * group lists point into the options object, so they have to be rebuilt whenever that is replaced.
 */
#include "avatar/animation/ECAnimationManager.h"

#include "avatar/animation/ECAnimationClipGetter.h"
#include "avatar/animation/VNAnimationClip.h"
#include "avatar/animation/VNAnimator.h"
#include "document/entities/AvatarAnimationSetDataEntity.h"
#include "engine/math/Random.h"

#include <algorithm>

namespace {

constexpr int kMainLayer = 0;
constexpr int kEyeLayer = 1;
constexpr float kCrossfadeSeconds = 0.3f;
/// How long before a clip's end the next is chosen, so that the crossfade is over by then.
constexpr float kLeadSeconds = 0.4f;

bool Lists(const GroupOptionDesc& group, const std::string& name) {
    return std::ranges::find(group.states, name) != group.states.end();
}

/// Never the last of several states: option sets are written with that in mind.
std::string RandomState(const GroupOptionDesc& group) {
    // With the states a, b and c the call is Range(0, 2), whose upper bound is exclusive, so it
    // gives a or b.
    return group.states.empty() ? ""
                                : group.states[engine::Random::Range(0, static_cast<int>(group.states.size()) - 1)];
}

// Without randomPlay the eye clip has to bear the main clip's name, and the result is empty when
// the group does not list it.
std::string EyeClipOf(const GroupOptionDesc& group, const std::string& mainClipName) {
    return group.randomPlay ? RandomState(group) : Lists(group, mainClipName) ? mainClipName : "";
}

} // namespace

// Only records the request: a main clip that is running carries on until FrameUpdate next selects,
// and SelectMainAnimationClip then returns this name instead of drawing one.
void ECAnimationManagerBase::PlayAndStopAtEnd(std::string clipName) {
    _PlayAndStopClipName = std::move(clipName);
    _PlayAndStopAtEnd = true;
}

void ECAnimationManagerBase::OnDestroy() {
    _MainClipSet = nullptr;
    _EyeClipSet = nullptr;
    // Without an animator canPlay is false, which is what makes a PlayWhenFound callback that
    // comes later give up.
    animator = nullptr;
}

std::shared_ptr<ECGeneralAnimationManager> ECGeneralAnimationManager::Create(Handle<VNAnimator> animator,
                                                                             ClipSet mainClipSet, ClipSet eyeClipSet,
                                                                             Options options,
                                                                             std::string openingAnimation) {
    auto manager = std::make_shared<ECGeneralAnimationManager>();
    // The default options are built from both clip sets, so this has to come before the sets are
    // moved into the manager.
    manager->SetOptions(options ? std::move(options) : CreateDefaultOptions(mainClipSet, eyeClipSet));
    manager->animator = animator;
    manager->openingAnimation = std::move(openingAnimation);
    manager->_MainClipSet = std::move(mainClipSet);
    manager->_EyeClipSet = std::move(eyeClipSet);
    return manager;
}

ECGeneralAnimationManager::Options ECGeneralAnimationManager::CreateDefaultOptions(const ClipSet& mainClipSet,
                                                                                   const ClipSet& eyeClipSet) {
    auto options = std::make_shared<ECAnimationOptionsData>();
    const auto addGroup = [&](const ClipSet& set, GroupOptionEnum type) {
        if (!set)
            return;
        options->groups.push_back({.weight = 1, .type = type});
        for (const Ref<VNAnimationClip>& clip : set->clips) {
            if (clip)
                options->groups.back().states.push_back(clip->name);
        }
    };
    addGroup(mainClipSet, GroupOptionEnum::Standard);
    addGroup(eyeClipSet, GroupOptionEnum::Eye);
    return options;
}

bool ECGeneralAnimationManager::SetOptions(Options options) {
    _Options = std::move(options);
    // Replacing the options may have freed the groups that these lists point to, so they are
    // emptied even when there are no new options.
    standardGroups = nostandardGroups = eyeGroups = {};
    if (!_Options)
        return true;
    for (const GroupOptionDesc& group : _Options->groups) {
        switch (group.type) {
        case GroupOptionEnum::Standard: standardGroups.push_back(&group); break;
        case GroupOptionEnum::NonStandard: nostandardGroups.push_back(&group); break;
        case GroupOptionEnum::Eye: eyeGroups.push_back(&group); break;
        default: break;
        }
    }
    return true;
}

bool ECGeneralAnimationManager::IsStandard(const std::string& clipName) const {
    return std::ranges::any_of(standardGroups, [&](const GroupOptionDesc* group) { return Lists(*group, clipName); });
}

std::string ECGeneralAnimationManager::SelectState(const Groups& groups) {
    // A lone group is used whatever its weight.
    if (groups.size() == 1)
        return RandomState(*groups.front());
    float draw = engine::Random::value();
    for (const GroupOptionDesc* group : groups) {
        // The weights are used up one after the other. With weights 0.3 and 0.5, a draw of 0.6
        // passes the first group, leaves 0.3 and lands in the second; a draw of 0.9 leaves 0.1
        // after both and selects nothing.
        if (draw <= group->weight)
            return RandomState(*group);
        draw -= group->weight;
    }
    return {};
}

std::string ECGeneralAnimationManager::SelectMainAnimationClip() const {
    if (isPlayAndStopAtEnd())
        return playAndStopAnimationClipName();
    Groups candidates = standardGroups;
    // On the first selection there is no last clip, so only the standard groups take part. The
    // others are appended, and so get what the standard weights leave of the draw.
    if (!_LastMainClipName.empty() && IsStandard(_LastMainClipName))
        candidates.insert(candidates.end(), nostandardGroups.begin(), nostandardGroups.end());
    return SelectState(candidates);
}

std::optional<std::string> ECGeneralAnimationManager::SelectEyeClip(const std::string& mainClipName) const {
    // The same draw serves both passes below.
    const float draw = engine::Random::value();
    std::string chosen;
    for (const GroupOptionDesc* group : eyeGroups) {
        if (group->mainClipName.empty() || group->mainClipName != mainClipName)
            continue;
        // A later group bound to this clip replaces the choice if it yields a clip and leaves it
        // alone if not.
        if (std::string clip = draw <= group->weight ? EyeClipOf(*group, mainClipName) : ""; !clip.empty())
            chosen = std::move(clip);
        // A group bound to this clip that yields nothing means: no eye clip this time.
        if (chosen.empty())
            return std::nullopt;
    }
    if (!chosen.empty())
        return chosen;
    // Reached only when no group is bound to this main clip. The weights are not added up here:
    // with 0.4 and 1, a draw of 0.6 passes over the first group and takes the second.
    for (const GroupOptionDesc* group : eyeGroups) {
        if (group->weight >= draw && !group->states.empty())
            return EyeClipOf(*group, mainClipName);
    }
    return std::nullopt;
}

void ECGeneralAnimationManager::AsyncFindClip(const ClipSet& clipSet, const std::string& clipName,
                                              ClipCallback callback) {
    if (clipSet) {
        for (const Ref<VNAnimationClip>& clip : clipSet->clips) {
            if (clip && clip->name == clipName)
                return callback(Ref<VNAnimationClip>(clip));
        }
    }
    ECAnimationClipGetter::Instance().AsyncGetAnimationClip(clipName, std::move(callback));
}

bool ECGeneralAnimationManager::canPlay() const {
    return animator && animator->runtimeAnimatorController();
}

void ECGeneralAnimationManager::PlayWhenFound(int layerIndex, const std::string& clipName,
                                              void (ECGeneralAnimationManager::*started)(const std::string&)) {
    AsyncFindClip(layerIndex == kMainLayer ? _MainClipSet : _EyeClipSet, clipName,
                  [weak = weak_from_this(), layerIndex, started](const Ref<VNAnimationClip>& clip) {
                      // The callback holds only a weak pointer, so a pending load does not keep
                      // the manager alive, and canPlay is asked again because the animator may
                      // have changed meanwhile.
                      const auto self = std::static_pointer_cast<ECGeneralAnimationManager>(weak.lock());
                      const auto layer = self && self->canPlay() ? self->animator->GetLayer(layerIndex) : nullptr;
                      if (!clip || !layer)
                          return;
                      // The state goes in before Play, which refers to it by the clip's name.
                      layer->stateMachine->states = {
                          std::make_shared<VNAnimatorState>(VNAnimatorState{clip.shared(), clip->name})};
                      self->animator->Play(clip->name, layerIndex, 0, kCrossfadeSeconds);
                      if (started)
                          ((*self).*started)(clip->name);
                  });
}

void ECGeneralAnimationManager::PlayEyeAnimation(const std::string& mainClipName) {
    if (const std::optional<std::string> chosen = SelectEyeClip(mainClipName))
        PlayWhenFound(kEyeLayer, *chosen);
}

// Both layers get the same name, each looked up in this manager's own set first. No started
// callback is passed, so the follower's last clip and work state stay as they are and its own
// followers are not told.
void ECGeneralAnimationManager::OnSyncState(const std::string& clipName) {
    if (!canPlay())
        return;
    PlayWhenFound(kMainLayer, clipName);
    PlayWhenFound(kEyeLayer, clipName);
}

void ECGeneralAnimationManager::OnMainClipStarted(const std::string& clipName) {
    _LastMainClipName = clipName;
    // Set only once a clip has really started. Until then the state stays None, so a name that
    // finds no clip is followed by another selection on a later frame.
    _State = WorkState::Working;
    if (!isPlayAndStopAtEnd())
        PlayEyeAnimation(clipName);
    // Loops over a copy, so that a change to the list during the calls cannot upset the iteration.
    for (const auto& weak : std::vector(syncObjects)) {
        if (const auto follower = weak.lock())
            follower->OnSyncState(clipName);
    }
}

void ECGeneralAnimationManager::FrameUpdate() {
    if (!enable || !canPlay())
        return;
    if (_State == WorkState::Working) {
        // During a crossfade the current state is still the outgoing clip, whose time is almost
        // up; testing it would start yet another selection.
        if (VNAnimator::stopAtStartion() || animator->GetNextAnimatorStateInfo(kMainLayer).shortNameHash != 0)
            return;
        const VNAnimatorStateInfo playing = animator->GetCurrentAnimatorStateInfo(kMainLayer);
        // A clip of 5 s reaches this point just after 4.6 s. The next frame selects, and if the
        // clip is at hand the fade of 0.3 s ends about 0.1 s before the old one does.
        if (playing.length < playing.accumedTime + kLeadSeconds)
            _State = WorkState::None;
        return;
    }
    // Compares with the clip that last started, so a requested clip that is already the last one
    // is not started again.
    if (isPlayAndStopAtEnd() && _LastMainClipName == playAndStopAnimationClipName())
        return;
    if (const std::string name = SelectMainAnimationClip(); !name.empty())
        PlayWhenFound(kMainLayer, name, &ECGeneralAnimationManager::OnMainClipStarted);
}
