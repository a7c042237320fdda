/*
 * Decides when a content counts as loaded and tells those who wait for it. It is ready once its
 * own load step has ended and it waits for nothing more; whichever ends last gets there through
 * SetReady. Until then a lifetime lock or a counted reference keeps it from collection, and
 * Destroy can end the wait early.
 */
#include "content/ContentItem.h"

#include "ui/TipCriticalErrorWindow.h"

#include <algorithm>

using TipCriticalErrorWindow::GuardWithGeneralError;

bool ContentManager::ContentItem::canDestroyNow() const {
    return _LifetimeLockCount <= 0 && _NoneContentDependantCount == 0 && (!content || content->refCount() < 1);
}

void ContentManager::ContentItem::AddCallback(ContentBase::Callback callback) {
    if (callback)
        _Callbacks.push_back(std::move(callback));
}

void ContentManager::ContentItem::AddDependantContent(const ContentBase& dependant) {
    ++_MaxContentDependantCount;
    _DependantMap.insert(dependant.instanceId());
}

void ContentManager::ContentItem::RemoveDependantContent(const ContentBase& dependant) {
    // An id that is not in the set changes nothing, as when the awaited content was delivered
    // before the request for it returned.
    if (_DependantMap.erase(dependant.instanceId()) > 0)
        SetReady();
}

void ContentManager::ContentItem::ReleaseNoneContentDependantCount() {
    if (--_NoneContentDependantCount == 0)
        SetReady();
}

bool ContentManager::ContentItem::ResetForReloadWithContentDataReady() {
    if (!_IsReady || _IsNotAccessiable)
        return false;
    _SelfProgress = 1;
    _MaxContentDependantCount = 0;
    _Progress = content->assumedSelfLoadProgressRatio();
    _IsLoadStarted = true;
    _IsReady = false;
    // Holds back readiness until the rebuild step itself ends, even if a content that it waits for
    // is delivered during it.
    _IsLoading = true;
    _DependantMap.clear();
    return true;
}

void ContentManager::ContentItem::AddLifetimeLock() {
    ++_LifetimeLockCount;
    if (!_ContentGrabedForLifetimeLock)
        _ContentGrabedForLifetimeLock = content;
}

void ContentManager::ContentItem::ReleaseLifetimeLock() {
    --_LifetimeLockCount;
    ReleaseContentIfUnlocked();
}

// Called after an unlock and after the item becomes ready, since either can come last. With no
// lock left but one content still awaited, the reference stays, so canDestroyNow stays false.
void ContentManager::ContentItem::ReleaseContentIfUnlocked() {
    if (_LifetimeLockCount == 0 && _IsReady)
        _ContentGrabedForLifetimeLock = nullptr;
}

void ContentManager::ContentItem::SetNotAvailableForAnyReason() {
    _IsNotAccessiable = true;
    ContentBase::setIsLatestContentResourceError(true);
}

void ContentManager::ContentItem::setIsSelfLoading(bool loading) {
    _IsLoading = loading;
    _IsLoadStarted = _IsLoadStarted || loading;
    setSelfProgress(loading ? 0 : 1);
}

void ContentManager::ContentItem::setSelfProgress(float progress) {
    _SelfProgress = std::max(_SelfProgress, progress);
}

void ContentManager::ContentItem::SetReady() {
    if (!hasAnyLoadingDependants())
        TrySetReady();
}

void ContentManager::ContentItem::TrySetReady() {
    if (_IsLoading || _IsReady || !content)
        return;
    // Set before OnReady and the callbacks, so that a SetReady that they cause returns at the
    // check above.
    _IsReady = true;
    GuardWithGeneralError([ready = content] { ready->OnReady(); });
    _Progress = 1;
    CheckNotifyCallback();
    ReleaseContentIfUnlocked();
}

void ContentManager::ContentItem::CheckNotifyCallback() {
    // One callback may destroy the item; those after it still get the content.
    const std::shared_ptr<ContentBase> delivered = content;
    for (const ContentBase::Callback& callback : std::exchange(_Callbacks, {}))
        GuardWithGeneralError([&] { callback(delivered); });
}

void ContentManager::ContentItem::Destroy() {
    // The flags come first: the callbacks below find the content failed, and a SetReady or reload
    // that they cause does nothing.
    _IsNotAccessiable = true;
    _IsReady = true;
    _IsLoading = false;
    _DependantMap.clear();
    CheckNotifyCallback();

    _ContentGrabedForLifetimeLock = nullptr;
    if (const std::shared_ptr<ContentBase> destroyed = std::exchange(content, nullptr))
        GuardWithGeneralError([&] { destroyed->OnDestroy(); });
}
