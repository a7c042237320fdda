#pragma once

#include "avatar/animation/ECAnimationOptionsData.h"
#include "core/Types.h"

#include <optional>

class VNAnimationClip;
class VNAnimator;

namespace ADE {
class AvatarAnimationSetDataEntity;
}

/// What an avatar holds and drives once a frame to keep itself moving.
class ECAnimationManagerBase : public std::enable_shared_from_this<ECAnimationManagerBase> {
public:
    using ClipSet = Ref<ADE::AvatarAnimationSetDataEntity>;

    virtual ~ECAnimationManagerBase() = default;

    virtual bool isPlayAndStopAtEnd() const { return _PlayAndStopAtEnd; }
    virtual void setIsPlayAndStopAtEnd(bool on) { _PlayAndStopAtEnd = on; }
    virtual const std::string& playAndStopAnimationClipName() const { return _PlayAndStopClipName; }
    /// Makes `clipName` the next main clip, and starts no other after it.
    virtual void PlayAndStopAtEnd(std::string clipName);
    /// Releases the clips. A clip that arrives afterwards is not played.
    virtual void OnDestroy();
    /// The manager that this one follows has started `clipName`.
    virtual void OnSyncState(const std::string& /*clipName*/) {}
    virtual void FrameUpdate() {}

    const ClipSet& mainClipSet() const { return _MainClipSet; }
    const ClipSet& eyeClipSet() const { return _EyeClipSet; }

    bool enable = true;
    Handle<VNAnimator> animator;
    std::string openingAnimation;
    /// The followers.
    std::vector<std::weak_ptr<ECAnimationManagerBase>> syncObjects;

protected:
    ClipSet _MainClipSet;
    ClipSet _EyeClipSet;

private:
    bool _PlayAndStopAtEnd = false;
    std::string _PlayAndStopClipName;
};

/// Draws the next idle clip shortly before the current one ends, fades to it on layer 0, and plays a matching eye clip
/// on layer 1.
class ECGeneralAnimationManager final : public ECAnimationManagerBase {
public:
    using Options = std::shared_ptr<const ECAnimationOptionsData>;
    using Groups = std::vector<const GroupOptionDesc*>;
    using ClipCallback = std::function<void(const Ref<VNAnimationClip>&)>;

    /// Without `options`, every clip of the two sets is a candidate.
    static std::shared_ptr<ECGeneralAnimationManager> Create(Handle<VNAnimator> animator, ClipSet mainClipSet,
                                                             ClipSet eyeClipSet, Options options,
                                                             std::string openingAnimation = {});
    static Options CreateDefaultOptions(const ClipSet& mainClipSet, const ClipSet& eyeClipSet);

    /// Without options the manager starts no more clips.
    bool SetOptions(Options options);

    bool IsStandard(const std::string& clipName) const;
    /// Empty when the draw falls beyond the groups' weights.
    static std::string SelectState(const Groups& groups);
    std::string SelectMainAnimationClip() const;
    /// Answers at once from the set; otherwise asks the clip getter, which may answer later or with none.
    static void AsyncFindClip(const ClipSet& clipSet, const std::string& clipName, ClipCallback callback);
    void PlayEyeAnimation(const std::string& mainClipName);

    void OnSyncState(const std::string& clipName) override;
    void FrameUpdate() override;

private:
    enum class WorkState { None, Working };

    bool canPlay() const;
    std::optional<std::string> SelectEyeClip(const std::string& mainClipName) const;
    /// Finds the clip and plays it on its layer, unless the manager or its animator has gone by then.
    void PlayWhenFound(int layerIndex, const std::string& clipName,
                       void (ECGeneralAnimationManager::*started)(const std::string&) = nullptr);
    void OnMainClipStarted(const std::string& clipName);

    WorkState _State = WorkState::None;
    std::string _LastMainClipName;
    /// These point into `_Options`.
    Groups standardGroups, nostandardGroups, eyeGroups;
    Options _Options;
};
