#pragma once

#include "content/ContentManager.h"

#include <unordered_set>

/// The manager's record of one content: how far its load is, what it waits for and who waits for it.
///
/// The operations that make it ready or destroy it run callbacks, which may remove it from the manager. Their callers
/// keep a share of it.
class ContentManager::ContentItem final : public ContentBase::IContentState {
public:
    bool isReady() const override { return _IsReady; }
    bool isNotAvaliableForAnyReason() const override { return _IsNotAccessiable; }
    bool canDestroyNow() const override;
    void AddCallback(ContentBase::Callback callback) override;
    void AddDependantContent(const ContentBase& dependant) override;
    void RemoveDependantContent(const ContentBase& dependant) override;
    void AddNoneContentDependantCount() override { ++_NoneContentDependantCount; }
    void ReleaseNoneContentDependantCount() override;
    bool ResetForReloadWithContentDataReady() override;
    /// From the first lock the item holds its content, until no lock is left and it is ready.
    void AddLifetimeLock() override;
    void SetNotAvailableForAnyReason() override;

    /// Whether the content's own load step is running.
    bool isSelfLoading() const { return _IsLoading; }
    void setIsSelfLoading(bool loading);
    bool isLoadStarted() const { return _IsLoadStarted; }
    bool hasAnyLoadingDependants() const { return _NoneContentDependantCount > 0 || !_DependantMap.empty(); }
    /// Still loading, under a box that has halted: it can only end as not available.
    bool isDoomed() const { return !_IsReady && loadBox && loadBox->shouldHalt(); }
    void ReleaseLifetimeLock();

    /// Keeps the greater value.
    void setSelfProgress(float progress);
    /// Ends the load, unless the content is still loading or waits for something.
    void SetReady();
    /// Calls back whoever still waits, and then empties the content.
    void Destroy();

    /// Null once the item is destroyed.
    std::shared_ptr<ContentBase> content;
    /// The box of the latest load.
    ResultBoxPtr loadBox;

private:
    void TrySetReady();
    void CheckNotifyCallback();
    void ReleaseContentIfUnlocked();

    int _LifetimeLockCount = 0;
    Ref<ContentBase> _ContentGrabedForLifetimeLock;
    bool _IsLoadStarted = false;
    bool _IsReady = false;
    bool _IsLoading = false;
    bool _IsNotAccessiable = false;
    std::vector<ContentBase::Callback> _Callbacks;
    /// The instance ids of the contents that this one waits for.
    std::unordered_set<int> _DependantMap;
    int _NoneContentDependantCount = 0;

    // For the debugger.
    int _MaxContentDependantCount = 0;
    float _Progress = 0;
    float _SelfProgress = 0;
};
