/*
 * Loads the listed assets through one queue and files each under its key as it arrives. The
 * queue's items keep the assets grabbed, so map and queue are emptied together, on a reload as on
 * a clear.
 */
#include "content/assets/AssetCollection.h"

void AssetCollectionInstance::AsyncLoad(Action callback) {
    if (!_LoadQueue)
        _LoadQueue = std::make_shared<AssetLoadQueue>();
    const std::shared_ptr<AssetLoadQueue> queue = _LoadQueue;
    queue->Clear();
    // The clear has released what the map points to.
    if (_AssetRefMap)
        _AssetRefMap->clear();

    // Three keys with two paths load two entries at most. A type list shorter than that count
    // throws, even where the key is empty.
    const std::size_t count = std::min(_Lists->assetRefKeys.size(), _Lists->assetRefPath.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& key = _Lists->assetRefKeys[i];
        const std::string& path = _Lists->assetRefPath[i];
        const AssetResourceType type = _Lists->assetRefTypes.at(i);
        if (key.empty() || path.empty())
            continue;
        // Weak, because the instance owns the queue and the queue's items own this callback: a
        // strong pointer would close a cycle.
        queue->Add(path, type, [weak = weak_from_this(), key](const AssetReferencePtr& reference) {
            if (const auto self = weak.lock())
                self->AddAssetRef(key, reference);
        });
    }
    queue->AsyncLoadAll(std::move(callback));
}

void AssetCollectionInstance::AddAssetRef(const std::string& key, const AssetReferencePtr& reference) {
    if (!_AssetRefMap)
        return;
    Require(reference, "The asset reference").UnloadRawData();
    if (!_AssetRefMap->emplace(key, reference).second)
        throw engine::DuplicateKeyError("The collection has the key twice: " + key);
}

AssetReferencePtr AssetCollectionInstance::GetAssetRef(const std::string& key) const {
    return _AssetRefMap && _AssetRefMap->contains(key) ? _AssetRefMap->at(key) : nullptr;
}

void AssetCollectionInstance::Clear() {
    // Without a map, AddAssetRef ignores whatever still arrives.
    _AssetRefMap.reset();
    if (const std::shared_ptr<AssetLoadQueue> queue = std::exchange(_LoadQueue, nullptr))
        queue->Clear();
}
