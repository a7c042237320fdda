#pragma once

#include "content/assets/AssetLoadQueue.h"
#include "engine/scene/Component.h"

/// Keys, asset paths and types, parallel by index.
struct AssetRefLists {
    std::vector<std::string> assetRefKeys;
    std::vector<std::string> assetRefPath;
    std::vector<AssetResourceType> assetRefTypes;
};

/// The assets of a collection, loaded and held under their keys. Make it with AssetCollection::CreateInstance.
class AssetCollectionInstance : public std::enable_shared_from_this<AssetCollectionInstance> {
public:
    explicit AssetCollectionInstance(std::shared_ptr<const AssetRefLists> lists) : _Lists(std::move(lists)) {}

    /// Loads every entry that has both a key and a path.
    void AsyncLoad(Action callback);
    /// Does nothing once the instance is cleared. Throws when the key is taken.
    void AddAssetRef(const std::string& key, const AssetReferencePtr& reference);
    /// Null for a key that has not loaded.
    AssetReferencePtr GetAssetRef(const std::string& key) const;
    /// Releases the assets, for good.
    void Clear();

private:
    std::shared_ptr<const AssetRefLists> _Lists;
    std::shared_ptr<AssetLoadQueue> _LoadQueue;
    /// Holds no grab: the queue's items do.
    std::optional<std::map<std::string, AssetReferencePtr>> _AssetRefMap{std::in_place};
};

/// Lists the assets that a piece of the scene needs.
class AssetCollection : public engine::Component {
public:
    /// Shared with the instances.
    AssetRefLists& lists() { return *_Lists; }

    std::shared_ptr<AssetCollectionInstance> CreateInstance() const {
        return std::make_shared<AssetCollectionInstance>(_Lists);
    }

private:
    std::shared_ptr<AssetRefLists> _Lists = std::make_shared<AssetRefLists>();
};
