#pragma once

#include "core/AsyncResultBox.h"
#include "core/Types.h"

#include <any>
#include <string>
#include <string_view>

class AvatarAccessoryDataBase;
struct ContentTypeAttribute;

namespace AIO {
class DataChunk;
class Stream;
} // namespace AIO

/// A server resource that is loaded once and shared. The ContentManager makes and destroys it; whoever wants it to
/// outlast the callback that delivers it keeps it in a Ref. Releasing the last one only asks for a collection.
///
/// A reload or a shutdown destroys a content whoever holds it. It then stays readable, without a state or data.
/// Main thread only, but for the operations whose names end in T.
class ContentBase : public ABase::RefTarget {
public:
    using Callback = std::function<void(const std::shared_ptr<ContentBase>&)>;
    using SuccessCallback = std::function<void(bool success)>;

    /// What the manager knows of a content's load.
    class IContentState {
    public:
        virtual ~IContentState() = default;

        /// The load has ended, well or not.
        virtual bool isReady() const = 0;
        virtual bool isNotAvaliableForAnyReason() const = 0;
        virtual bool canDestroyNow() const = 0;
        virtual void AddCallback(Callback callback) = 0;
        // A content is not ready before all that it waits for has been removed or released.
        virtual void AddDependantContent(const ContentBase& dependant) = 0;
        virtual void RemoveDependantContent(const ContentBase& dependant) = 0;
        virtual void AddNoneContentDependantCount() = 0;
        virtual void ReleaseNoneContentDependantCount() = 0;
        /// Makes a ready and available content a loading one again; false for any other.
        virtual bool ResetForReloadWithContentDataReady() = 0;
        virtual void AddLifetimeLock() = 0;
        virtual void SetNotAvailableForAnyReason() = 0;
    };
    using StatePtr = std::shared_ptr<IContentState>;

    ContentBase(std::any appData, std::string id, const StatePtr& state);

    /// Ends in a slash.
    static std::string contentCacheFolderPath();
    /// The name of the device's technique level, which is part of every key, cache file and URL.
    static std::string_view techniqueLevelName();

    /// Raised by every load that fails; whoever acts on it lowers it.
    static bool isLatestContentResourceError();
    static void setIsLatestContentResourceError(bool raised);
    /// Deletes the data files that WriteLocalCacheFileT has written since the list was last emptied, and empties it.
    static void RemoveLatestCacheFiles();
    static void ClearLatestCacheFilePathList();

    const std::string& id() const { return _Id; }
    /// Unique in the process.
    int instanceId() const { return _InstanceId; }
    /// What the first requester passed; its meaning belongs to the type.
    const std::any& appData() const { return _AppData; }
    /// Null once the content is destroyed: every asynchronous step tests this before it goes on.
    StatePtr state() const { return _State.lock(); }
    /// Neither failed nor destroyed.
    bool isAvailable() const;
    /// Its data came from its cache file, which only a later reader can find damaged.
    bool loadedFromCache() const { return _LoadedFromCache; }
    const ContentTypeAttribute& typeAttribute() const { return Require(_TypeAttribute, "The content's type"); }
    void setTypeAttribute(const ContentTypeAttribute& attribute) { _TypeAttribute = &attribute; }

    void ManualGrab() { ++_ReferenceCount; }
    void Grab() final { ManualGrab(); }
    void UnGrab() final;
    int refCount() const { return _ReferenceCount; }

    /// Keeps the content from becoming ready until the result is called, once.
    [[nodiscard]] Action AddNoneContentDependant();

    virtual Ref<AvatarAccessoryDataBase> contentData() const { return nullptr; }
    /// Empty for a type that is not fetched as one file.
    virtual std::string remoteURL() const { return {}; }
    virtual std::string localCacheBasePathName() const;
    virtual std::string localCacheFilePath() const;
    virtual std::string localCacheCrcFilePath() const;
    /// Its asset path in the application package; empty unless the local content table lists it.
    std::string packagedAssetPath() const;
    virtual float assumedSelfLoadProgressRatio() const { return 1; }
    /// Otherwise the manager fetches its bytes and passes them to AsyncSetBinaryData.
    virtual bool shouldLoadBySelf() const { return false; }

    // The steps of a load. Each calls back once and records what fails in `resultBox`.
    virtual void AsyncStartLoadBySelf(const ResultBoxPtr& resultBox, SuccessCallback downloadFinishCallback);
    virtual void AsyncSetBinaryData(const ResultBoxPtr& resultBox, const Ref<AIO::DataChunk>& data,
                                    Action finishCallback);
    virtual void AsyncRebuildWithContentDataReady(const ResultBoxPtr& resultBox, Action finishCallback);
    /// Runs just before the requesters are called back, also after a failed load.
    virtual void OnReady() {}
    /// Overrides begin by calling this.
    virtual void OnDestroy();

    /// Files that are missing or damaged give false, and damaged ones are deleted. So does data that the type rejects,
    /// after an error box.
    void AsyncFromLocalCache(SuccessCallback callback);
    void AsyncLoadFromCache(const std::string& filePath, const std::string& crcFilePath, SuccessCallback callback);
    /// Runs DoCacheToLocalT on a worker, holding the content meanwhile. A failure is only logged.
    virtual void AsyncCacheToLocal();
    /// For data that turned out unusable after the load: the content fails, and its cache files go, also those of a
    /// write under way, so that the next request loads it afresh instead of serving the same data for good.
    virtual void RejectData();

protected:
    /// A cache file and its CRC side file.
    struct CacheFiles {
        bool exist() const;

        std::string path;
        std::string crcPath;
    };

    CacheFiles cacheFiles() const { return {localCacheFilePath(), localCacheCrcFilePath()}; }
    /// Deletes both, so that the next load fetches the content afresh.
    void RemoveCacheFiles() const;
    bool isDataRejected() const { return _IsDataRejected; }

    /// What a cache write stores. The write holds it, because the content may be destroyed while the worker runs.
    virtual std::any dataToCache() const { return {}; }
    virtual void DoCacheToLocalT(const CacheFiles& /*files*/, const std::any& /*data*/) const {}
    /// Writes both files and lists the data file among the latest. A failure is only logged.
    static void WriteLocalCacheFileT(const CacheFiles& files, AIO::Stream& stream, bool closeStream);

private:
    std::string _Id;
    std::any _AppData;
    std::weak_ptr<IContentState> _State;
    const ContentTypeAttribute* _TypeAttribute = nullptr;
    int _ReferenceCount = 0;
    int _InstanceId;
    bool _LoadedFromCache = false;
    bool _IsDataRejected = false;
};

/// Names a class of content and makes its objects.
struct ContentTypeAttribute {
    /// The one attribute of a class that has a `kTypeName` and the base's constructor.
    template <class Content>
    static const ContentTypeAttribute& Of() {
        static constexpr ContentTypeAttribute kAttribute{Content::kTypeName, &Construct<Content>};
        return kAttribute;
    }

    /// Its folder in the cache and in the package, and its name on the resource server.
    std::string_view contentTypeName;
    std::shared_ptr<ContentBase> (*contentConstructor)(std::any appData, std::string id, const ContentBase::StatePtr&);

private:
    template <class Content>
    static std::shared_ptr<ContentBase> Construct(std::any appData, std::string id,
                                                  const ContentBase::StatePtr& state) {
        return std::make_shared<Content>(std::move(appData), std::move(id), state);
    }
};
