/*
 * Loads a closet item from its cache file, from the package or from the resources its message
 * names. The first two sources yield a whole adapter, which BuildFromAdapter completes; for the
 * third, AsyncSetBinaryData makes an adapter from the message and ResourceLoads fills its
 * components file by file. Success is judged at the end by whether _SKUAdapter is set, so failing
 * paths have to clear it. A cached copy that cannot be read or built is deleted, and the load
 * moves on to the package or the server. Callbacks check state() first, since the content may have
 * been destroyed meanwhile.
 */
#include "content/SkuAdapterContent.h"

#include "content/ContentManager.h"
#include "content/RawFileContent.h"
#include "content/assets/AssetManager.h"
#include "core/ModuleShutdown.h"
#include "core/WaitCounter.h"
#include "document/entities/AvatarAnimationSetDataEntity.h"
#include "document/entities/AvatarClothAnimationSetDataEntity.h"
#include "document/entities/AvatarDefHelper.h"
#include "document/entities/AvatarLightingDataEntity.h"
#include "document/entities/MaterialDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/SkeletonDataEntity.h"
#include "document/entities/SkinnedClothBlueprintDataEntity.h"
#include "document/entities/TextureDataEntity.h"
#include "io/Utility.h"
#include "net/schema/ECDef.h"
#include "ui/TipCriticalErrorWindow.h"
#include "wardrobe/ECHelperReads.h"
#include "wardrobe/SkuAdapter.h"

namespace qn = com::corvantad::qn;
using AAsyncRequest::AsyncResultBox;
using ABase::Utility::IsNullOrEmpty;
using AShop::SkuComponent;
using TipCriticalErrorWindow::GuardWithGeneralError;

namespace {

/// Files of the kinds that can be large are parsed on a worker when they are longer than this.
constexpr int kMaxBytesReadInline = 1 << 20;

// Small files are read inline whatever their length. A MayBeLarge file of 1,048,576 bytes is still
// read inline, one of 1,048,577 on a worker.
enum class Size { Small, MayBeLarge };

} // namespace

/// Fetches the resources of an adapter that was made from a message, and stores them in its components.
class SkuAdapterContent::ResourceLoads : public std::enable_shared_from_this<ResourceLoads> {
public:
    // Keeps the content alive and holds on to the adapter it started with, so late results go into
    // that adapter even if the content has received another one since.
    ResourceLoads(SkuAdapterContent& content, ResultBoxPtr resultBox)
        : m_content(ABase::Shared(&content)), m_adapter(content._SKUAdapter), m_resultBox(std::move(resultBox)) {}

    // The index links a component of the message to the one at the same position in the adapter,
    // which was made from the same message. Ids that are empty are passed over in LoadFile.
    void Start(std::size_t index, const qn::SKUComponent& ids) {
        using enum Size;
        LoadBaseResource(index, ids.BaseResourceId());
        LoadEntity(index, ids.MeshId(), &SkuComponent::meshData, "MeshDataEntity", MayBeLarge);
        LoadEntity(index, ids.MaterialId(), &SkuComponent::materialDatas, "MaterialArrayDataEntity", MayBeLarge);
        LoadEntity(index, ids.AnimationId(), &SkuComponent::animationSet, "AvatarAnimationSetDataEntity", MayBeLarge);
        LoadEntity(index, ids.SkeletonId(), &SkuComponent::skeletonData, "SkeletonDataEntity", Small);
        // Texture bytes are stored as they are, without being parsed, unlike the body mask texture
        // below, which is read into an entity.
        LoadBytes(index, ids.TextureId(), &SkuComponent::textureData, "TextureDataEntity");
        LoadEntity(index, ids.ClothAnimationId(), &SkuComponent::clothAnimationSet, "AvatarClothAnimationSetDataEntity",
                   MayBeLarge);
        LoadEntity(index, ids.BodyMaskTextureId(), &SkuComponent::bodyMaskTextureData, "TextureDataEntity", Small);
        LoadEntity(index, ids.LightingDataId(), &SkuComponent::lightingData, "AvatarLightingDataEntity", Small);
        LoadEntity(index, ids.SkinnedClothBlueprintId(), &SkuComponent::skinnedClothBlueprintData,
                   "SkinnedClothBlueprintDataEntity", Small);
    }

    void WaitAll(Action callback) { m_waitCounter.WaitAll(std::move(callback)); }

private:
    // A pointer to a member lets the same loading code fill whichever field of a component it is
    // given.
    template <class T>
    using Field = Ref<T> SkuComponent::*;

    // Looked up anew for each result, so no reference is held while requests are pending. Both
    // value() and at() throw if there is no such component.
    SkuComponent& component(std::size_t index) const { return m_adapter->sku.value().components.at(index); }

    using FilePtr = std::shared_ptr<RawFileContent>;
    /// Reads an entity from a file's bytes; throws when they are damaged.
    using Reader = std::function<Ref<AvatarAccessoryDataEntityBase>(const Ref<AIO::DataChunk>&)>;
    /// Puts what was read from a file's bytes where it belongs.
    using Store = std::function<void(const Ref<AIO::DataChunk>&, const Ref<AvatarAccessoryDataEntityBase>&)>;

    /// Runs `use` with the file, unless it has no bytes to be had.
    void LoadFile(const std::string& resourceId, const char* typeName, std::function<void(const FilePtr&)> use) {
        // An empty id means that the component has no resource of this kind, which is not an
        // error.
        if (resourceId.empty() || !m_content->state())
            return;
        // Raised before the request and lowered after `use` has run. When `use` starts a
        // ReadEntity, that raises the count itself first, so the count cannot reach zero between
        // the arrival of a file and its parsing.
        m_waitCounter.AddWaitCount();
        ContentManager::instance().AsyncRequestDependantContent<RawFileContent>(
            m_resultBox, *m_content, {}, resourceId,
            [self = shared_from_this(), typeName, use = std::move(use)](const FilePtr& file) {
                if (self->m_content->state() && file->isAvailable()) {
                    if (IsNullOrEmpty(file->binaryData())) {
                        Log::Error("{} data not configured. id:{}", typeName, file->id());
                    } else {
                        // Remembered before use, so that RejectData can reject the files along
                        // with the item and OnUnreadable can take a bad one off the list.
                        self->m_content->_ResourceFiles.push_back(file);
                        use(file);
                    }
                }
                self->m_waitCounter.RemoveWaitCount();
            });
    }

    void LoadBytes(std::size_t index, const std::string& resourceId, Field<AIO::DataChunk> field,
                   const char* typeName) {
        LoadFile(resourceId, typeName, [self = shared_from_this(), index, field](const FilePtr& file) {
            self->component(index).*field = file->binaryData();
        });
    }

    /// The bytes are read when the item is put on; a cached copy is read here too, so that one that cannot be read is
    /// fetched again before the load counts on it.
    void LoadBaseResource(std::size_t index, const std::string& resourceId) {
        constexpr const char* kTypeName = "RawFileContent";
        LoadFile(resourceId, kTypeName, [self = shared_from_this(), index](const FilePtr& file) {
            // Stores the raw bytes and ignores the entity: parsing a cached copy serves here only
            // to find out whether it can be read.
            const Store store = [self, index](const Ref<AIO::DataChunk>& bytes, const auto&) {
                self->component(index).baseResourceData = bytes;
            };
            // A copy that did not come from the cache is stored without the trial read.
            if (!file->loadedFromCache())
                return store(file->binaryData(), nullptr);
            const SkuComponent& kind = self->component(index);
            // Copies the two category values because the reader may run on a worker. It reads
            // through a temporary component, so the real one is not touched from there.
            const Reader reader = [category = kind.category, subCategory = kind.subCategory](const auto& bytes) {
                return SkuComponent{.category = category, .subCategory = subCategory}.ReadBaseResource(bytes);
            };
            self->ReadEntity(reader, file, kTypeName, Size::MayBeLarge, store);
        });
    }

    template <class Entity>
    void LoadEntity(std::size_t index, const std::string& resourceId, Field<Entity> field, const char* typeName,
                    Size size) {
        // Runs in the completion step and not in the thread work, so the components are filled
        // outside the worker.
        const Store store = [self = shared_from_this(), index, field](const Ref<AIO::DataChunk>&,
                                                                      const Ref<AvatarAccessoryDataEntityBase>& read) {
            const auto entity = read.template As<Entity>();
            self->component(index).*field = entity;
            // Never given back: the last release would free the clips under the item's users.
            if constexpr (std::derived_from<Entity, ISavingState>) {
                if (entity)
                    entity->IncSaveProtect();
            }
        };
        // A kind without a reader is turned into an exception, so ReadEntity handles it in the
        // same way as damaged bytes.
        const Reader reader = [](const Ref<AIO::DataChunk>& bytes) {
            Ref<AvatarAccessoryDataEntityBase> entity = AvatarDefHelper::ReadDataEntity(typeid(Entity), bytes);
            if (!entity)
                throw engine::NotSupportedError("no reader is bound to its kind");
            return entity;
        };
        LoadFile(resourceId, typeName, [=, self = shared_from_this()](const FilePtr& file) {
            self->ReadEntity(reader, file, typeName, size, store);
        });
    }

    // Runs the reader as thread work, then either stores the result or hands the failure to
    // OnUnreadable. The store step is called only if the reader did not throw.
    void ReadEntity(const Reader& reader, const FilePtr& file, const char* typeName, Size size, Store store) {
        struct Read {
            Ref<AvatarAccessoryDataEntityBase> entity;
            /// Why the file was of no use; empty when it was read.
            std::optional<std::string> failure;
        };
        const Ref<AIO::DataChunk> bytes = file->binaryData();
        // Shared by the two callbacks: the work step fills it and the completion reads it.
        const auto read = std::make_shared<Read>();
        m_waitCounter.AddWaitCount();
        m_content->_AsyncWorkSet.StartThreadWork(
            nullptr,
            [read, reader, bytes] {
                // The exception is kept as text and not let out of the work step; logging,
                // rejecting and fetching again are left to the completion.
                try {
                    read->entity = reader(bytes);
                } catch (...) {
                    read->failure = engine::Describe().message;
                }
            },
            [self = shared_from_this(), reader, read, file, bytes, typeName, size, store = std::move(store)] {
                if (!read->failure)
                    store(bytes, read->entity);
                else
                    self->OnUnreadable(reader, file, typeName, size, store, *read->failure);
                // Lowered last, because OnUnreadable may start another LoadFile. That raises the
                // count first, so WaitAll also waits for the second attempt.
                self->m_waitCounter.RemoveWaitCount();
            },
            size == Size::MayBeLarge && bytes->length() > kMaxBytesReadInline);
    }

    /// A cached copy is fetched again, once: only a fresh copy that cannot be read either fails the item.
    void OnUnreadable(const Reader& reader, const FilePtr& file, const char* typeName, Size size, const Store& store,
                      const std::string& failure) {
        // The bad copy leaves the list at once; if it is fetched again, LoadFile adds the fresh
        // one.
        std::erase(m_content->_ResourceFiles, file);
        // A load that has halted or lost its content is not worth a new request, so the failure is
        // then treated as final.
        const bool fetchAgain = file->loadedFromCache() && m_content->state() && !m_resultBox->shouldHalt();
        if (!fetchAgain) {
            Log::Error("The resource {} cannot be read as a {}: {}", file->id(), typeName, failure);
            m_resultBox->SetError(nullptr, "NetGeneralError");
            file->RejectData();
            return;
        }
        Log::Error("The cached resource {} cannot be read, so it is fetched again: {}", file->localCacheFilePath(),
                   failure);
        // A copy that is fetched again is no failed load, which would discard what the load has cached.
        const bool resourceError = ContentBase::isLatestContentResourceError();
        file->RejectData();
        ContentBase::setIsLatestContentResourceError(resourceError);
        // Comes after the rejection, so that the request is not answered with the copy that just
        // failed. The same reader and store are passed on, and the fresh bytes end up in the same
        // field.
        LoadFile(file->id(), typeName,
                 [self = shared_from_this(), reader, typeName, size, store](const FilePtr& fresh) {
                     self->ReadEntity(reader, fresh, typeName, size, store);
                 });
    }

    std::shared_ptr<SkuAdapterContent> m_content;
    Ref<AShop::SkuAdapter> m_adapter;
    ResultBoxPtr m_resultBox;
    ABase::WaitCounter m_waitCounter;
};

void SkuAdapterContent::AsyncStartLoadBySelf(const ResultBoxPtr& resultBox, SuccessCallback finishedCallback) {
    // OnReady writes the item to the cache only if this flag is set, so each load starts with it
    // cleared and DoLoadFromServer sets it.
    _LoadFromServer = false;
    // Reports success by whether an adapter is present at the end, whichever source was used. The
    // captured pointer keeps the content alive until then.
    const Action doSafeCallback = [self = ABase::Shared(this), finishedCallback = std::move(finishedCallback)] {
        GuardWithGeneralError([&] { finishedCallback(bool(self->_SKUAdapter)); });
    };
    if (ContentManager::instance().enableCacheToLocal() && cacheFiles().exist())
        DoLoadFromCache(resultBox, doSafeCallback);
    else
        DoLoadFromStreamingAssetsOrServer(resultBox, doSafeCallback);
}

void SkuAdapterContent::DoLoadFromCache(const ResultBoxPtr& resultBox, const Action& done) {
    struct Read {
        Ref<AShop::SkuAdapter> adapter;
        /// Why the file was of no use.
        std::string failure;
    };
    // Outlives this call, as the read step fills it and the completion looks at it later.
    const auto read = std::make_shared<Read>();
    // The load's box records nothing of this, so that a file which cannot be read is only fetched again.
    ECHelper::AsyncLoadLocalFile(
        &_AsyncWorkSet, nullptr, localCacheFilePath(), localCacheCrcFilePath(),
        [read](const Ref<AIO::DataChunk>& file) {
            if (IsNullOrEmpty(file)) {
                read->failure = "it is missing or does not match its CRC side file";
                return;
            }
            try {
                read->adapter = ABase::Utility::ReadFromFileBytes<AShop::SkuAdapter>(file);
            } catch (...) {
                read->failure = engine::Describe().message;
            }
        },
        [self = ABase::Shared(this), resultBox, read, done] {
            // The content was destroyed during the read. The caller is still waiting, so done is
            // called even though nothing will be built.
            if (!self->state())
                return done();
            if (read->adapter)
                return self->BuildFromAdapter(resultBox, read->adapter, done, true);
            Log::Error("The cached closet item {} cannot be read, so it is fetched again: {}",
                       self->localCacheFilePath(), read->failure);
            // Removed before the next source is tried, so that a later load does not run into the
            // same unreadable file if this one fails as well.
            self->RemoveCacheFiles();
            self->DoLoadFromStreamingAssetsOrServer(resultBox, done);
        });
}

// A missing packaged path, a missing asset and an asset without bytes all lead on to the server;
// none of them is recorded as an error.
void SkuAdapterContent::DoLoadFromStreamingAssetsOrServer(const ResultBoxPtr& resultBox, const Action& done) {
    const std::string path = packagedAssetPath();
    if (path.empty())
        return DoLoadFromServer(resultBox, done);

    const auto loaded = [self = ABase::Shared(this), resultBox, done](const AssetReferencePtr& asset) {
        if (!self->state())
            return done();
        if (!asset || IsNullOrEmpty(asset->rawBytesStream()))
            return self->DoLoadFromServer(resultBox, done);
        self->DoLoadFromPackagedBytes(resultBox, *asset->rawBytesStream(), done);
        asset->DestroyAsset();
    };
    AssetManager::AsyncLoadAssetBundle(path, AssetResourceType::RawBytes, loaded);
}

void SkuAdapterContent::DoLoadFromPackagedBytes(const ResultBoxPtr& resultBox, AIO::Stream& bytes, const Action& done) {
    // The chunk holds the packaged bytes on its own, so the asset may go before the unpacking, which takes frames.
    const auto file = MakeRef<AIO::DataChunk>(bytes.natvieHandle());
    const auto cached = std::make_shared<bool>(false);
    // Unpacks the packaged item into the very file that DoLoadFromCache reads, so later loads can
    // start from the cache. The threshold of 0 lets a file of any size stay on disk.
    _AsyncWorkSet.StartThreadWork(
        nullptr,
        [file, cached, path = localCacheFilePath(), crcPath = localCacheCrcFilePath()] {
            *cached = file->DecompressAndReopenFromCacheFile(path, crcPath, 0);
        },
        [self = ABase::Shared(this), resultBox, file, cached, done] {
            if (!self->state())
                return done();
            if (*cached)
                return self->DoBuildClothesDataFromLocalData(resultBox, file, done);
            // A packaged item that could not be unpacked into the cache file ends the load with an
            // error; the server is not tried after this.
            resultBox->SetError(nullptr, "IOException");
            done();
        });
}

void SkuAdapterContent::DoBuildClothesDataFromLocalData(const ResultBoxPtr& resultBox, const Ref<AIO::DataChunk>& file,
                                                        const Action& done) {
    // The read callback puts the adapter in this holder, and the completion takes it from there
    // into BuildFromAdapter.
    const auto adapter = std::make_shared<Ref<AShop::SkuAdapter>>();
    ECHelper::AsyncReadFromBytes<AShop::SkuAdapter>(
        &_AsyncWorkSet, resultBox, file, [adapter](const auto& read) { *adapter = read; },
        [self = ABase::Shared(this), resultBox, adapter, done] { self->BuildFromAdapter(resultBox, *adapter, done); });
}

void SkuAdapterContent::BuildFromAdapter(const ResultBoxPtr& resultBox, const Ref<AShop::SkuAdapter>& adapter,
                                         const Action& done, bool fromCache) {
    // Checked before anything is built, since reading the file took time in which the load may
    // have ended or the shutdown begun.
    if (!state() || resultBox->shouldHalt() || ModuleShutdown::isShutdowning())
        return done();
    // A cached item that cannot be built is fetched again, once: its attempt has a box of its own and rejects nothing,
    // so that only a fresh copy that fails too fails the load.
    const ResultBoxPtr box =
        fromCache ? std::make_shared<AsyncResultBox>(AsyncResultBox::ErrorActionType::CustomCallback) : resultBox;
    // For a cached item the outcome is looked at first, and done is called only when the attempt
    // succeeded or no second one will follow. For other sources the caller's done is used
    // directly.
    const Action built = !fromCache ? done : [self = ABase::Shared(this), resultBox, box, adapter, done] {
        if (!box->hasError()) {
            // Setting the same adapter again puts back the onDataUnusable handler that was taken
            // off for the attempt.
            if (self->state())
                self->setSkuAdapter(adapter);
            return done();
        }
        // Cleared before the checks below, because a leftover adapter would make the load count as
        // a success if it stops here.
        self->_SKUAdapter = nullptr;
        if (!self->state() || resultBox->shouldHalt())
            return done();
        Log::Error("The cached closet item {} cannot be built, so it is fetched again", self->localCacheFilePath());
        self->RemoveCacheFiles();
        // Goes past the cache, and the sources it leads to do not set fromCache, so a second
        // failure is final.
        self->DoLoadFromStreamingAssetsOrServer(resultBox, done);
    };
    try {
        setSkuAdapter(adapter);
        // While a cached item is on trial, a report of unusable data must not reach RejectData;
        // the error in the attempt's own box decides instead.
        if (fromCache)
            adapter->onDataUnusable = {};
        adapter->AsyncLoadDependencyFromContent(box, *this, built);
    } catch (...) {
        Log::Error("The closet item {} cannot be built: {}", id(), engine::Describe().message);
        // Left in place, the file would fail every later load the same way.
        RemoveCacheFiles();
        // For a cached item this is the attempt's own box, so the exception leads `built` to fetch
        // the item again and does not yet fail the load.
        box->SetError(std::current_exception(), "GeneralError");
        built();
    }
}

// No bytes are passed on, because AsyncSetBinaryData works from the message in appData() and
// leaves its data argument unused.
void SkuAdapterContent::DoLoadFromServer(const ResultBoxPtr& resultBox, const Action& done) {
    _LoadFromServer = true;
    AsyncSetBinaryData(resultBox, nullptr, done);
}

// Makes a new adapter from the message and fetches the files of its components. If appData() holds
// something else than an SKUAdapter message, the cast throws and the load ends with an error.
void SkuAdapterContent::AsyncSetBinaryData(const ResultBoxPtr& resultBox, const Ref<AIO::DataChunk>&,
                                           Action safeCallback) {
    const auto self = ABase::Shared(this);
    std::shared_ptr<ResourceLoads> loads;
    try {
        const qn::SKU sku = std::any_cast<const qn::SKUAdapter&>(appData()).Sku();
        // Files of an earlier build are forgotten, so that a later RejectData hits only those that
        // belong to the current adapter.
        _ResourceFiles.clear();
        setSkuAdapter(MakeRef<AShop::SkuAdapter>(sku));
        loads = std::make_shared<ResourceLoads>(*this, resultBox);
        // Counts along with the message's list, as ResourceLoads finds the matching component of
        // the adapter by position.
        std::size_t index = 0;
        for (const qn::SKUComponent& component : sku.ComponentsList())
            loads->Start(index++, component);
    } catch (...) {
        // A half-prepared adapter would otherwise be taken for a successful load.
        _SKUAdapter = nullptr;
        resultBox->SetError(std::current_exception(), "MemoryError");
        return safeCallback();
    }
    // Set up after the loop, when the requests of all components have been started and counted.
    loads->WaitAll([self, resultBox, safeCallback] { self->OnResourcesLoaded(resultBox, safeCallback); });
}

void SkuAdapterContent::OnResourcesLoaded(const ResultBoxPtr& resultBox, const Action& done) {
    // An error recorded by one of the resources can halt the box. The adapter is then dropped, as
    // some of its components may be unfilled.
    if (!state() || resultBox->shouldHalt()) {
        _SKUAdapter = nullptr;
        return done();
    }
    // The local reference keeps the adapter alive through the call, even if a callback replaces or
    // clears _SKUAdapter.
    const Ref<AShop::SkuAdapter> adapter = _SKUAdapter;
    adapter->AsyncLoadDependencyFromContent(resultBox, *this, [self = ABase::Shared(this), done] {
        // Progress is reported as complete before done, while the load is still open for its
        // listeners.
        if (self->state())
            ContentManager::ReportContentSelfProgress(*self, 1);
        done();
    });
}

// Builds the adapter again from the message, whichever source it came from before. An exception
// from the caller's callback is caught by the guard.
void SkuAdapterContent::AsyncRebuildWithContentDataReady(const ResultBoxPtr& resultBox, Action selfFinishCallback) {
    AsyncSetBinaryData(resultBox, nullptr,
                       [callback = std::move(selfFinishCallback)] { GuardWithGeneralError(callback); });
}

// Writes only items put together from the server's files. One read from the cache is already
// there, and a packaged one was put there by DoLoadFromPackagedBytes.
void SkuAdapterContent::OnReady() {
    if (!isAvailable())
        _SKUAdapter = nullptr;
    else if (_LoadFromServer && ContentManager::instance().enableCacheToLocal())
        AsyncCacheToLocal();
}

// The type stored here has to be the exact one that DoCacheToLocalT names in its any_cast; with
// another the cast would throw.
std::any SkuAdapterContent::dataToCache() const {
    return _SKUAdapter;
}

void SkuAdapterContent::DoCacheToLocalT(const CacheFiles& files, const std::any& data) const {
    // An empty reference writes nothing, so no cache file is made for an item without an adapter.
    if (const auto& adapter = std::any_cast<const Ref<AShop::SkuAdapter>&>(data))
        ABase::Utility::WriteToLocalFile(files.path, files.crcPath, *adapter, AssetManager::resourcePlatform());
}

// Callbacks that still arrive after this find no state and only answer their callers.
void SkuAdapterContent::OnDestroy() {
    ContentBase::OnDestroy();
    _SKUAdapter = nullptr;
    _ResourceFiles.clear();
    _AsyncWorkSet.StopAll();
}

void SkuAdapterContent::setSkuAdapter(Ref<AShop::SkuAdapter> adapter) {
    if (adapter) {
        // The content owns the adapter and the adapter owns this handler, so a shared pointer here
        // would form a cycle and neither would be freed. If the content is already gone, the
        // report is ignored.
        adapter->onDataUnusable = [weak = std::weak_ptr(ABase::Shared(this))] {
            if (const auto self = weak.lock())
                self->RejectData();
        };
    }
    _SKUAdapter = std::move(adapter);
}

// The resource files are rejected with the item, since a new load would otherwise build it from
// the same cached files again. The list is emptied first, so a repeated call does not reject them
// twice.
void SkuAdapterContent::RejectData() {
    ContentBase::RejectData();
    for (const std::shared_ptr<RawFileContent>& file : std::exchange(_ResourceFiles, {}))
        file->RejectData();
}
