#pragma once

#include "content/ContentBase.h"
#include "net/NetHub.h"

#include <array>
#include <set>
#include <unordered_map>

/// Owns every content. A request returns the content at once and calls back once, when it and all that it waits for has
/// loaded, well or not, or when it is destroyed first. That may be before the request returns.
///
/// When the delivered content is not available, the requester's result box halts, whoever started the load. So the box
/// is all that a callback has to test. Main thread only.
class ContentManager {
public:
    class ContentItem;
    template <class Content>
    using CallbackOf = std::function<void(const std::shared_ptr<Content>&)>;

    static ContentManager& instance() { return Global<ContentManager>(); }

    bool enableCacheToLocal() const { return _EnableCacheToLocal; }

    /// Registers the avatar, the raw file and the closet item. Requests throw before this and after Shutdown.
    void Initialize();
    void RegisterContentType(const ContentTypeAttribute& type) { _ContentAttributeMap.insert(&type); }
    /// Destroys every content, whoever holds it.
    void Shutdown();

    /// Destroys the contents that nobody holds, if a collection has been asked for.
    void Update();
    void SetCheckDeadContents() { _NeedCheckDeadContent = true; }

    /// Only the request that makes the content decides its `appData`. A content that has failed is replaced by a new
    /// one, and with `removeExitingContent` any is. `callback` may be empty.
    template <class Content>
    std::shared_ptr<Content> AsyncRequestContent(const ResultBoxPtr& resultBox, std::any appData,
                                                 const std::string& contentId, CallbackOf<Content> callback,
                                                 bool removeExitingContent = false) {
        return std::static_pointer_cast<Content>(
            AsyncRequestContent(resultBox, std::move(appData), contentId, ContentTypeAttribute::Of<Content>(),
                                Untyped(std::move(callback)), removeExitingContent));
    }

    /// A request that keeps `depender` from becoming ready until it has called back, and fails it when the box halts.
    template <class Content>
    std::shared_ptr<Content> AsyncRequestDependantContent(const ResultBoxPtr& resultBox, ContentBase& depender,
                                                          std::any appData, const std::string& contentId,
                                                          CallbackOf<Content> callback) {
        return std::static_pointer_cast<Content>(
            AsyncRequestDependantContent(resultBox, depender, std::move(appData), contentId,
                                         ContentTypeAttribute::Of<Content>(), Untyped(std::move(callback))));
    }

    /// Has a ready content rebuild itself from the data that it has, or joins the load of one that is not ready. One
    /// that has failed is requested anew, so the callback may get another object.
    template <class Content>
    std::shared_ptr<Content>
    AsyncReloadContentWithContentDataReady(const ResultBoxPtr& resultBox, Content& content,
                                           CallbackOf<std::type_identity_t<Content>> callback) {
        return std::static_pointer_cast<Content>(
            Reload(resultBox, ABase::Shared(&content), Untyped(std::move(callback))));
    }

    /// A content that is ready without a load, for the caller to fill; the same one while it lives. No request finds
    /// it.
    template <class Content>
    std::shared_ptr<Content> AddManualContent(std::any appData, const std::string& contentId) {
        return std::static_pointer_cast<Content>(
            AddManualContent(std::move(appData), contentId, ContentTypeAttribute::Of<Content>()));
    }

    /// Throws InvalidCastError for a destroyed content.
    static void ReportContentSelfProgress(const ContentBase& content, float progress);

private:
    using ContentPtr = std::shared_ptr<ContentBase>;
    using ItemPtr = std::shared_ptr<ContentItem>;
    using ItemMap = std::unordered_map<std::string, ItemPtr>;

    struct DeadItem {
        std::string key;
        ItemMap* map = nullptr;
    };

    /// One run of a content's load step. `finish` ends it; only its first call counts.
    struct Load {
        ResultBoxPtr resultBox;
        ContentPtr content;
        Action finish;
    };
    using WaitingServerLoadItem = Load;

    template <class Content>
    static ContentBase::Callback Untyped(CallbackOf<Content> callback) {
        return [callback = std::move(callback)](const ContentPtr& content) {
            if (callback)
                callback(std::static_pointer_cast<Content>(content));
        };
    }

    ContentPtr AsyncRequestContent(ResultBoxPtr resultBox, std::any appData, std::string contentId,
                                   const ContentTypeAttribute& type, ContentBase::Callback callback,
                                   bool removeExitingContent);
    ContentPtr AsyncRequestDependantContent(const ResultBoxPtr& resultBox, ContentBase& depender, std::any appData,
                                            const std::string& contentId, const ContentTypeAttribute& type,
                                            ContentBase::Callback callback);
    ContentPtr Reload(const ResultBoxPtr& resultBox, const ContentPtr& content, ContentBase::Callback callback);
    ContentPtr AddManualContent(std::any appData, const std::string& contentId, const ContentTypeAttribute& type);

    static std::string GetContentMapKey(const std::string& contentId);
    ItemMap& GetContentItemMap(const ContentTypeAttribute& type) { return _Contents[&type]; }
    /// The item under `key`, made if there is none.
    ItemPtr FindOrAddItem(const ContentTypeAttribute& type, const std::string& key, std::any appData,
                          const std::string& contentId);
    static ItemPtr ItemOf(const ContentBase& content);
    void RemoveContent(const ContentBase& content);
    void RemoveAllContents();
    void GarbageCollect();

    /// Locks the item for the length of a load and runs `start`. What that throws fails the load.
    static void RunLoad(const ResultBoxPtr& resultBox, const ItemPtr& item,
                        const std::function<void(const Load&)>& start);
    static void Fail(const Load& load, std::exception_ptr error, const char* tip, std::string_view log = {});

    // The sources; see ContentSources.cpp.
    static void LoadFromItsSource(const Load& load);
    static std::string GetContentBornAssetPath(const ContentTypeAttribute& type, const std::string& contentId);
    static void AsyncLoadBornContent(const Load& load);
    static void AsyncLoadContentFromCacheOrStreamingAssetOrServer(const Load& load);
    static void AsyncLoadContentFromStreamingAssetOrServer(const Load& load);
    static void AsyncLoadContentFromServer(const Load& load, int retryCount);
    static void OnServerFailure(const Load& load, AModules::NetHub::NetErrorType outcome, int retryCount,
                                AModules::NetHub::Round round);
    void AddWaitingServerLoadItem(const Load& load);
    void NotifyWaitingServerLoadItemShutdown();
    void OnNetTreRestore();

    bool _NeedCheckDeadContent = false;
    bool _EnableCacheToLocal = true;
    std::set<const ContentTypeAttribute*> _ContentAttributeMap;
    /// The inner maps are never removed, so pointers to them stay good.
    std::map<const ContentTypeAttribute*, ItemMap> _Contents;
    std::array<DeadItem, 100> _DeadItems;
    std::vector<WaitingServerLoadItem> _WaitingServerLoadItems;
    AModules::NetHub::RestoreCallbacks::Listing m_restoreListing = 0;
};
