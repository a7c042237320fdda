/*
 * Asks the asset manager for each item of a batch and reports once when all have answered. Answers
 * are tied to the generation number under which they were asked for; clearing raises the number,
 * so late ones fall away. The order is add, load, clear: once a load has begun, only a clear lets
 * the queue take items again.
 */
#include "content/assets/AssetLoadQueue.h"

#include "content/assets/AssetManager.h"
#include "core/WaitCounter.h"
#include "engine/base/Time.h"

AssetLoadQueue::AssetLoadItem::AssetLoadItem(std::string resName, AssetResourceType resType, AssetCallback callback)
    : ResName(std::move(resName)), ResType(resType), Callback(std::move(callback)) {}

void AssetLoadQueue::AssetLoadItem::setResRef(AssetReferencePtr reference) {
    // The new reference is grabbed before the old one is let go: setting the same one again takes
    // its grabs from 1 to 2 and back, not through 0.
    if (reference)
        reference->ManualGrab();
    if (const AssetReferencePtr previous = std::exchange(_ResRef, std::move(reference)))
        previous->UnGrab();
}

void AssetLoadQueue::AssetLoadItem::OnLoaded() {
    // A copy, since the callback may clear the queue.
    if (Callback)
        Callback(AssetReferencePtr(_ResRef));
}

void AssetLoadQueue::Add(std::string resName, AssetResourceType resType, AssetCallback callback) {
    AddLoadItem(std::make_shared<AssetLoadItem>(std::move(resName), resType, std::move(callback)));
}

void AssetLoadQueue::AddLoadItem(std::shared_ptr<AssetLoadItem> item) {
    if (_IsLoading)
        return;
    _IsReady = false;
    ++_StartCmdID;
    _LoadItems.push_back(std::move(item));
}

void AssetLoadQueue::AsyncLoadAll(Action finishCallBack) {
    if (_IsLoading)
        throw engine::InvalidOperationError("AssetLoadQueue MUST NOT re-load when _IsLoading is true.");
    _IsLoading = true;
    _ReadyCount = 0;
    _StartLoadTime = engine::Time::time();

    // The queue, unless it was dropped or cleared since this load began.
    const auto current = [weak = weak_from_this(), generation = ++_StartCmdID] {
        // Two items added to a new queue take the number from 1 to 3, this load takes 4, and a
        // Clear makes it 5, so from then on this gives null.
        const std::shared_ptr<AssetLoadQueue> queue = weak.lock();
        return queue && queue->_StartCmdID == generation ? queue : nullptr;
    };
    const std::shared_ptr<AssetLoadQueue> self = shared_from_this();
    const auto counter = std::make_shared<ABase::WaitCounter>();
    // A copy, since an answer may come at once and its callback may clear the list.
    for (const std::shared_ptr<AssetLoadItem>& item : std::vector(_LoadItems)) {
        if (!current())
            return;
        counter->AddWaitCount();
        const auto answer = [current, counter, weakItem = std::weak_ptr(item)](const AssetReferencePtr& reference) {
            const std::shared_ptr<AssetLoadQueue> queue = current();
            if (!queue)
                return;
            // Cannot have expired: while the generation stands, the queue still holds the item.
            const std::shared_ptr<AssetLoadItem> answered(weakItem);
            ++queue->_ReadyCount;
            answered->setResRef(reference);
            answered->OnLoaded();
            counter->RemoveWaitCount();
        };
        AssetManager::AsyncLoadAssetBundle(item->ResName, item->ResType, answer);
    }
    // Registered only after the loop, because items that answer at once could bring the count to
    // zero before the rest were asked for.
    counter->WaitAll([current, finish = std::move(finishCallBack)] {
        const std::shared_ptr<AssetLoadQueue> queue = current();
        if (!queue)
            return;
        queue->_IsReady = true;
        if (finish)
            finish();
    });
}

void AssetLoadQueue::Clear() {
    _IsLoading = false;
    ++_StartCmdID;
    _ReadyCount = 0;
    for (const std::shared_ptr<AssetLoadItem>& item : std::exchange(_LoadItems, {}))
        item->setResRef(nullptr);
}
