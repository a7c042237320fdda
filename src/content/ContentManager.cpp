/*
 * Finds or makes the one shared content for a type and key, runs its load and later destroys it. A
 * request looks up the item, adds its callback and starts a load only if none has started; the
 * load's finish function then marks the item ready, which calls back whoever waits. Types must be
 * registered before anything is requested. Callbacks can run inside nearly every step and call
 * back in here, so entries leave the maps before their items are destroyed.
 */
#include "content/ContentManager.h"

#include "content/AvatarContent.h"
#include "content/ContentItem.h"
#include "content/RawFileContent.h"
#include "content/SkuAdapterContent.h"
#include "ui/TipCriticalErrorWindow.h"

using TipCriticalErrorWindow::GuardWithGeneralError;

namespace {

/// The content may have failed under another request's box, or have been destroyed.
ContentBase::Callback ReportingFailureTo(const ResultBoxPtr& resultBox, ContentBase::Callback callback) {
    // The box is halted before the callback runs, so the callback can rely on it alone. An error
    // that the box already has is left as it is.
    return [resultBox, callback = std::move(callback)](const std::shared_ptr<ContentBase>& content) {
        if (!content->isAvailable() && !resultBox->shouldHalt())
            resultBox->SetError(nullptr, "NetGeneralError");
        callback(content);
    };
}

} // namespace

void ContentManager::Initialize() {
    // A filled type map doubles as the mark of being initialized, so a second call registers
    // nothing twice.
    if (!_ContentAttributeMap.empty())
        return;
    RegisterContentType(ContentTypeAttribute::Of<AvatarContent>());
    RegisterContentType(ContentTypeAttribute::Of<RawFileContent>());
    RegisterContentType(ContentTypeAttribute::Of<SkuAdapterContent>());
    m_restoreListing = AModules::NetHub::OnNetTryRestoreCallbacks().Add([] { instance().OnNetTreRestore(); });
}

void ContentManager::Shutdown() {
    if (_ContentAttributeMap.empty())
        return;
    // First, so that no callback can leave a new content behind.
    _ContentAttributeMap.clear();
    AModules::NetHub::OnNetTryRestoreCallbacks().Remove(std::exchange(m_restoreListing, 0));

    // The loads that this cuts short say nothing about the resources that the next start-up loads.
    const bool hadResourceError = ContentBase::isLatestContentResourceError();
    RemoveAllContents();
    NotifyWaitingServerLoadItemShutdown();
    ContentBase::setIsLatestContentResourceError(hadResourceError);
}

std::string ContentManager::GetContentMapKey(const std::string& contentId) {
    // An id "shoe" at a level named "High" gives "shoe_High", so the same id at two levels is two
    // separate contents.
    return fmt::format("{}_{}", contentId, ContentBase::techniqueLevelName());
}

ContentManager::ItemPtr ContentManager::ItemOf(const ContentBase& content) {
    return std::dynamic_pointer_cast<ContentItem>(content.state());
}

ContentManager::ItemPtr ContentManager::FindOrAddItem(const ContentTypeAttribute& type, const std::string& key,
                                                      std::any appData, const std::string& contentId) {
    if (!_ContentAttributeMap.contains(&type))
        throw engine::KeyNotFoundError(fmt::format("The content type {} is not registered.", type.contentTypeName));
    ItemMap& items = GetContentItemMap(type);
    if (const auto found = items.find(key); found != items.end())
        return found->second;

    auto item = std::make_shared<ContentItem>();
    // The item owns the content, while the content refers back to it only weakly, so the two don't
    // keep each other alive. A constructor that throws leaves no entry in the map.
    item->content = type.contentConstructor(std::move(appData), contentId, item);
    item->content->setTypeAttribute(type);
    items.emplace(key, item);
    return item;
}

// The box and the id are copies, because the callbacks of a content that is replaced may drop the caller's.
ContentManager::ContentPtr ContentManager::AsyncRequestContent(ResultBoxPtr resultBox, std::any appData,
                                                               std::string contentId, const ContentTypeAttribute& type,
                                                               ContentBase::Callback callback,
                                                               bool removeExitingContent) {
    Require(resultBox, "The result box");

    const std::string key = GetContentMapKey(contentId);
    const ItemMap& items = GetContentItemMap(type);
    // A load whose box has halted can only fail, so a request with a good box replaces it instead
    // of sharing that failure. If the new box has halted too, a replacement would fail as well,
    // and the request joins the old load.
    if (const auto found = items.find(key);
        found != items.end() && (removeExitingContent || found->second->isNotAvaliableForAnyReason() ||
                                 (found->second->isDoomed() && !resultBox->shouldHalt())))
        RemoveContent(*found->second->content);

    // Looked up afresh, because the callbacks of the content just removed may already have
    // requested the same id.
    const ItemPtr item = FindOrAddItem(type, key, std::move(appData), contentId);
    ContentPtr content = item->content;
    callback = ReportingFailureTo(resultBox, std::move(callback));
    if (item->isReady()) {
        GuardWithGeneralError([&] { callback(content); });
        return content;
    }
    // Must come before RunLoad, which may finish the load before it returns; a callback added
    // after that would be left waiting.
    item->AddCallback(std::move(callback));
    if (!item->isLoadStarted()) {
        // Marks the load as started first, so that a request for the same id made from within the
        // load joins it.
        item->setIsSelfLoading(true);
        RunLoad(resultBox, item, LoadFromItsSource);
    }
    return content;
}

ContentManager::ContentPtr ContentManager::AsyncRequestDependantContent(const ResultBoxPtr& resultBox,
                                                                        ContentBase& depender, std::any appData,
                                                                        const std::string& contentId,
                                                                        const ContentTypeAttribute& type,
                                                                        ContentBase::Callback callback) {
    const ContentPtr waiting = ABase::Shared(&depender);
    // Tells whether the delivery came before the request returned. In that case the removal has
    // already run, and adding the content afterwards would leave the depender waiting for good.
    const auto finished = std::make_shared<bool>(false);
    auto wrapper = [resultBox, waiting, finished, callback = std::move(callback)](const ContentPtr& delivered) {
        *finished = true;
        // An exception halts the box, so the depender fails below instead of waiting forever.
        try {
            callback(delivered);
        } catch (...) {
            resultBox->SetError(std::current_exception(), "AsyncRequestDependentContent id:" + delivered->id());
        }
        // Comes after the callback, so that further contents which the callback requests for the
        // depender are added before this one is removed. The failure is marked before the removal,
        // because the removal may make the depender ready and call back its requesters.
        if (const ContentBase::StatePtr state = waiting->state()) {
            if (resultBox->shouldHalt())
                state->SetNotAvailableForAnyReason();
            state->RemoveDependantContent(*delivered);
        }
    };
    ContentPtr content = AsyncRequestContent(resultBox, std::move(appData), contentId, type, std::move(wrapper), false);
    if (const ContentBase::StatePtr state = waiting->state(); state && !*finished)
        state->AddDependantContent(*content);
    return content;
}

ContentManager::ContentPtr ContentManager::Reload(const ResultBoxPtr& resultBox, const ContentPtr& content,
                                                  ContentBase::Callback callback) {
    const ItemPtr item = ItemOf(*content);
    if (item && item->isReady() && item->isNotAvaliableForAnyReason()) {
        // The request replaces it.
        return AsyncRequestContent(resultBox, content->appData(), content->id(), content->typeAttribute(),
                                   std::move(callback), false);
    }
    callback = ReportingFailureTo(resultBox, std::move(callback));
    // A destroyed content has no item to wait on, so the callback runs at once, with the box
    // halted by the wrapper.
    if (!item) {
        callback(content);
        return content;
    }
    item->AddCallback(std::move(callback));
    // False here means that a load is still under way; the callback just added is then called when
    // that one ends.
    if (item->ResetForReloadWithContentDataReady()) {
        RunLoad(resultBox, item,
                [](const Load& load) { load.content->AsyncRebuildWithContentDataReady(load.resultBox, load.finish); });
    }
    return content;
}

ContentManager::ContentPtr ContentManager::AddManualContent(std::any appData, const std::string& contentId,
                                                            const ContentTypeAttribute& type) {
    const ItemPtr item = FindOrAddItem(type, contentId, std::move(appData), contentId);
    ContentPtr content = item->content;
    // With no load step running and nothing awaited, this makes a new item ready at once. One that
    // was ready already is left as it is.
    item->SetReady();
    return content;
}

void ContentManager::ReportContentSelfProgress(const ContentBase& content, float progress) {
    const ItemPtr item = ItemOf(content);
    if (!item)
        throw engine::InvalidCastError("The content's state is no content item.");
    item->setSelfProgress(progress);
}

void ContentManager::RunLoad(const ResultBoxPtr& resultBox, const ItemPtr& item,
                             const std::function<void(const Load&)>& start) {
    // Bound to this content, not to its key: if the content has been replaced meanwhile, a late
    // finish finds no item and can't end the successor's load. The shared flag makes all copies of
    // the function count as one.
    const auto finish = [resultBox, content = item->content, finished = std::make_shared<bool>(false)] {
        const ItemPtr loaded = ItemOf(*content);
        if (std::exchange(*finished, true) || !loaded)
            return;
        if (resultBox->shouldHalt())
            loaded->SetNotAvailableForAnyReason();
        // TrySetReady refuses while the own step is running, so this precedes SetReady. The lock
        // goes last: its count falls from 1 to 0 only after the callbacks have run, or the item's
        // reference stays until the awaited contents arrive.
        loaded->setIsSelfLoading(false);
        loaded->SetReady();
        loaded->ReleaseLifetimeLock();
    };
    const Load load{resultBox, item->content, finish};
    item->loadBox = resultBox;
    item->AddLifetimeLock();
    try {
        start(load);
    } catch (...) {
        Fail(load, std::current_exception(), "GeneralError");
    }
}

void ContentManager::Fail(const Load& load, std::exception_ptr error, const char* tip, std::string_view log) {
    // The error must be in the box first, because finish reads the box to decide whether the
    // content has failed.
    load.resultBox->SetError(std::move(error), tip, log);
    load.finish();
}

void ContentManager::RemoveContent(const ContentBase& content) {
    // Taken out of the map before it is destroyed, so a callback that requests the same id gets a
    // new content. The extracted entry keeps the item alive until Destroy returns.
    if (const auto entry = GetContentItemMap(content.typeAttribute()).extract(GetContentMapKey(content.id())))
        entry.mapped()->Destroy();
}

void ContentManager::RemoveAllContents() {
    for (auto& [type, items] : _Contents) {
        // The map is emptied before the loop, so callbacks that touch it can't disturb the
        // iteration.
        for (const auto& [key, item] : std::exchange(items, {}))
            item->Destroy();
    }
}

void ContentManager::Update() {
    // Destroying a content releases those that it holds, which asks for another pass.
    while (std::exchange(_NeedCheckDeadContent, false))
        GarbageCollect();
}

void ContentManager::GarbageCollect() {
    std::size_t count = 0;
    for (auto& [type, items] : _Contents) {
        for (const auto& [key, item] : items) {
            if (!item->canDestroyNow())
                continue;
            // A pass takes at most 99 items and asks for another if more are left: 250 dead ones
            // go as 99, 99 and 52. They are gathered first and destroyed afterwards, because
            // destroying runs callbacks that may change the maps being walked.
            if (count == _DeadItems.size() - 1) {
                _NeedCheckDeadContent = true;
                break;
            }
            _DeadItems[count].key = key;
            _DeadItems[count++].map = &items;
        }
    }
    for (const DeadItem& dead : std::span(_DeadItems).first(count)) {
        // The destruction of an earlier one may have run callbacks that removed, replaced or grabbed it.
        const auto found = dead.map->find(dead.key);
        if (found != dead.map->end() && found->second->canDestroyNow())
            dead.map->extract(found).mapped()->Destroy();
    }
}
