/*
 * Loads built-in suits together with the shop item that each is asked for with, and keeps what was
 * loaded in one global cache. The born suit goes through a chain: beauty editor, standard archive,
 * suit file, closet item, each started from the callback of the one before. Suits are cached by
 * path and adapters by closet item id, so a repeated request can skip the file or the content
 * request. A suit load that fails still calls back, with an empty SystemSuit. Shutdown drops the
 * cache and the archive together.
 */
#include "content/ContentManager.h"
#include "content/SkuAdapterContent.h"
#include "content/assets/AssetManager.h"
#include "core/ModuleShutdown.h"
#include "io/AResourceManager.h"
#include "io/Utility.h"
#include "net/schema/ECDef.h"
#include "render/ARenderSystem.h"
#include "shaping/BeautyEditor.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/AvatarClothesSuitSlotTraits.h"
#include "wardrobe/ECHelper.h"
#include "wardrobe/SkuAdapter.h"

namespace ECHelper {
namespace {

using ABase::Utility::IsNullOrEmpty;

constexpr const char* kBornSuitPath = "content/default_suit_instance_data_entity";
constexpr const char* kStandardArchive = "sa";

struct Cache {
    /// By path.
    std::map<std::string, Ref<StoredSuit>> _SysSuitInstanceDataEntities;
    /// By closet item id.
    std::map<std::string, Ref<AShop::SkuAdapter>> _SysClosetItemDatas;
    // Takes whatever the load delivered, so it is empty after a failure and the next
    // AsyncLoadBornSuitData tries again.
    SystemSuit bornSuit;
};

Cache& cache() {
    return Global<Cache>();
}

/// None for a failure.
Ref<StoredSuit> ReadSuit(const ResultBoxPtr& resultBox, const AssetReferencePtr& asset) {
    if (!asset || IsNullOrEmpty(asset->rawBytesStream())) {
        resultBox->SetError(nullptr, "NetGeneralError");
        return nullptr;
    }
    Ref<StoredSuit> suit;
    try {
        suit = ABase::Utility::ReadFromFileBytes<StoredSuit>(*asset->rawBytesStream());
    } catch (...) {
        // The throw came before the assignment, so suit is still null and the caller takes its
        // failure path.
        resultBox->SetError(std::current_exception(), "NetGeneralError");
    }
    return suit;
}

/// The shop message of the suit's product; null when it does not wear that.
std::shared_ptr<const com::corvantad::qn::SKUAdapter> FindClosetItem(const StoredSuit& suit, const std::string& id) {
    for (const auto& item : AvatarClothesSuitSlotTraits::GetClothesItems(suit)) {
        // An item with the right id but no shop message is passed over, so that a later slot with
        // the same id can still supply one.
        if (item && item->id == id && item->pbAppClosetItemData())
            return item->pbAppClosetItemData();
    }
    return nullptr;
}

// Shutdown is tested again here because it may begin while the archive loads, and a load started
// then could fill the cache again.
void AsyncLoadBornSuit(const ResultBoxPtr& resultBox, const Action& callback) {
    if (ModuleShutdown::isShutdowning())
        return callback();
    AsyncLoadSystemSuitDataEntityAndClosetItemData(resultBox, kBornSuitPath, kBornSuitClosetItemId,
                                                   [callback](const SystemSuit& loaded) {
                                                       cache().bornSuit = loaded;
                                                       callback();
                                                   });
}

} // namespace

// Null until the born suit has loaded, and again after Shutdown.
Ref<StoredSuit> bornSuitInstanceDataEntity() {
    return cache().bornSuit.suit;
}

Ref<AShop::SkuAdapter> bornSuitClosetItemData() {
    return cache().bornSuit.closetItemData;
}

void AsyncLoadBornSuitData(const ResultBoxPtr& resultBox, Action callback) {
    // If an earlier try read the suit but failed on its closet item, bornSuit is empty while the
    // path map holds the suit. The retry then goes through the chain but skips the suit file.
    if (bornSuitInstanceDataEntity() && bornSuitClosetItemData())
        return callback();
    AModules::BeautyEditor::AsyncInitialize([resultBox, callback = std::move(callback)](bool succeeded) {
        if (ModuleShutdown::isShutdowning())
            return callback();
        if (!succeeded) {
            // The callback takes no argument, so the result box is where the caller learns that
            // the chain ended early.
            resultBox->SetError(nullptr, "MemoryError");
            return callback();
        }
        AsyncLoadStandardAvatarArchive([resultBox, callback] { AsyncLoadBornSuit(resultBox, callback); });
    });
}

void AsyncLoadSystemSuitDataEntityAndClosetItemData(const ResultBoxPtr& resultBox, const std::string& suitPath,
                                                    const std::string& closetItemId, SystemSuitCallback callback) {
    const auto& suits = cache()._SysSuitInstanceDataEntities;
    // A hit saves only the file. The closet item is still looked up, as the same suit may be asked
    // for with another id.
    if (const auto found = suits.find(suitPath); found != suits.end())
        return AsyncLoadSystemClosetItemData(resultBox, found->second, closetItemId, std::move(callback));

    const auto loaded = [resultBox, suitPath, closetItemId,
                         callback = std::move(callback)](const AssetReferencePtr& asset) {
        // A request that was waiting for the same file may have read and unloaded it.
        auto& cached = cache()._SysSuitInstanceDataEntities;
        const Ref<StoredSuit> suit = cached.contains(suitPath) ? cached.at(suitPath) : ReadSuit(resultBox, asset);
        if (suit)
            cached[suitPath] = suit;
        // Has to follow ReadSuit, which reads from the asset's own bytes. It is done after a
        // failed read too.
        if (asset)
            asset->DestroyAsset();
        if (suit)
            AsyncLoadSystemClosetItemData(resultBox, suit, closetItemId, callback);
        else
            callback({});
    };
    // Joined with underscores: path "a", first level name "b" and platform "c" give "a_b_c". The
    // cache key stays the bare path "a".
    const std::string assetPath = fmt::format("{}_{}_{}", suitPath, ARenderSystem::resourceTechniqueLevelNames.front(),
                                              AssetManager::resourcePlatformName());
    AssetManager::AsyncLoadAssetBundle(assetPath, AssetResourceType::RawBytes, loaded);
}

void AsyncLoadSystemClosetItemData(const ResultBoxPtr& resultBox, const Ref<StoredSuit>& suit,
                                   const std::string& closetItemId, SystemSuitCallback callback) {
    // The shop message is needed even when the adapter is cached, because the result carries it,
    // so it is looked for first. The suit must not be null here.
    SystemSuit result{.suit = suit, .closetItemData = {}, .pbClosetItem = {}};
    // Tells a throw from a plain miss. Both leave the message null, but after a miss this stays
    // null as well.
    std::exception_ptr error;
    try {
        result.pbClosetItem = FindClosetItem(*suit, closetItemId);
    } catch (...) {
        error = std::current_exception();
    }
    if (!result.pbClosetItem) {
        resultBox->SetError(error, "NetGeneralError");
        return callback({});
    }

    const auto& adapters = cache()._SysClosetItemDatas;
    // On a hit the callback runs before this function returns, so a caller must have its own state
    // ready before the call.
    if (const auto found = adapters.find(closetItemId); found != adapters.end()) {
        result.closetItemData = found->second;
        return callback(result);
    }
    // The captured result has no adapter yet and is const in the lambda, so the answer is put
    // together anew from its suit and message.
    const auto delivered = [result, callback = std::move(callback)](const std::shared_ptr<SkuAdapterContent>& content) {
        if (!content->isAvailable() || !content->skuAdapter())
            return callback({});
        cache()._SysClosetItemDatas[content->id()] = content->skuAdapter();
        callback({result.suit, content->skuAdapter(), result.pbClosetItem});
    };
    ContentManager::instance().AsyncRequestContent<SkuAdapterContent>(resultBox, *result.pbClosetItem, closetItemId,
                                                                      delivered);
}

// Calls back whether or not the archive could be added; a failure is logged and no result box is
// involved.
void AsyncLoadStandardAvatarArchive(Action callback) {
    using namespace AModules::AResourceManager;
    if (IsResourceArchiveAdded(kStandardArchive))
        return callback();
    // Requests that overlap share one load of the file.
    const auto loaded = [callback = std::move(callback)](const AssetReferencePtr& asset) {
        // The archive is tested for again because of overlapping requests. Two callers may both
        // pass the test above; the first callback adds the archive, and the second finds it there
        // and just calls back.
        if (!asset || IsNullOrEmpty(asset->rawBytesStream()))
            Log::Error("ECHelper.AsyncLoadStandardAvatarArchive found no archive.");
        else if (!IsResourceArchiveAdded(kStandardArchive))
            AddResourceArchive(kStandardArchive, *asset->rawBytesStream(), true);
        callback();
    };
    AssetManager::AsyncLoadAssetBundle(ARenderSystem::GetResourceNameByPlatform("ad/sa"), AssetResourceType::RawBytes,
                                       loaded);
}

void Shutdown() {
    // With the cache empty the born suit getters give null, so a later AsyncLoadBornSuitData goes
    // through the whole chain again, including the archive removed below.
    cache() = {};
    AModules::AResourceManager::RemoveResourceArchive(kStandardArchive);
    AModules::BeautyEditor::Shutdown();
}

} // namespace ECHelper
