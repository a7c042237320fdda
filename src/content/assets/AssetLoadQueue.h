#pragma once

#include "content/assets/AssetReference.h"

/// Loads a batch of assets and holds each until it is cleared or destroyed. Make it with std::make_shared; answers
/// that come after either are ignored. Main thread only.
class AssetLoadQueue : public std::enable_shared_from_this<AssetLoadQueue> {
public:
    class AssetLoadItem {
    public:
        AssetLoadItem(std::string resName, AssetResourceType resType, AssetCallback callback);
        AssetLoadItem(const AssetLoadItem&) = delete;
        virtual ~AssetLoadItem() { setResRef(nullptr); }

        const AssetReferencePtr& resRef() const { return _ResRef; }
        void setResRef(AssetReferencePtr reference);

        virtual void OnLoaded();

        const std::string ResName;
        const AssetResourceType ResType;
        const AssetCallback Callback;

    private:
        AssetReferencePtr _ResRef;
    };

    explicit AssetLoadQueue(std::string name = {}) : _QueueName(std::move(name)) {}

    const std::string& name() const { return _QueueName; }
    /// Every item of the last load has answered.
    bool isReady() const { return _IsReady; }
    int readyCount() const { return _ReadyCount; }

    /// Both drop the item once the queue has begun to load.
    void Add(std::string resName, AssetResourceType resType, AssetCallback callback);
    void AddLoadItem(std::shared_ptr<AssetLoadItem> item);

    /// `finishCallBack` runs when every item has answered, which may be before this returns. A queue loads once
    /// between clears.
    void AsyncLoadAll(Action finishCallBack);
    /// Abandons the load and releases the assets.
    void Clear();

private:
    std::vector<std::shared_ptr<AssetLoadItem>> _LoadItems;
    bool _IsLoading = false;
    bool _IsReady = false;
    /// The generation: an answer counts only in the one in which it was asked for.
    int _StartCmdID = 1;
    int _ReadyCount = 0;
    std::string _QueueName;
    float _StartLoadTime = 0;
};
