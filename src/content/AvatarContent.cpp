/*
 * Turns a server answer or encoded bytes into an avatar document and then puts on the suit that it
 * describes. Both sources meet in AsyncSetBinaryData, which reads the message and fills a new
 * document; OnDocumentFilled then starts a SuitLoad, while a rebuild goes straight to that last
 * step. A SuitLoad waits on two counters in turn, first for the shapes and then for the closet
 * items. Errors are gathered in the result box that is passed along, and callbacks test the
 * content's state, because the content may be destroyed while they are pending.
 */
#include "content/AvatarContent.h"

#include "content/ContentManager.h"
#include "content/LocalShapes.h"
#include "content/SkuAdapterContent.h"
#include "core/WaitCounter.h"
#include "document/AvatarData.h"
#include "document/AvatarDataCache.h"
#include "document/entities/AvatarDefHelper.h"
#include "document/entities/AvatarPrimaryDataEntity.h"
#include "io/Utility.h"
#include "net/operations/NetRequireGetAvatar.h"
#include "shaping/AvatarFaceShape.h"
#include "ui/TipCriticalErrorWindow.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/AvatarClothesSuitSlotTraits.h"
#include "wardrobe/ECHelper.h"
#include "wardrobe/ECUser.h"
#include "wardrobe/SkuAdapter.h"
#include "wardrobe/SlotDocData.h"

#include <algorithm>

namespace qn = com::corvantad::qn;
namespace LocalContentTable = AContent::LocalContentTable;
using LocalContentTable::ContentDataType;
using TipCriticalErrorWindow::GuardWithGeneralError;

namespace {

// The index under ShapeMaterial at which the document keeps the shape of the eyebrow style.
constexpr std::uint32_t kEyebrowStyleShapeIndex = 1;

/// Runs `step`; what it throws is recorded. False when it threw.
bool Record(const ResultBoxPtr& resultBox, const Action& step) {
    // The error goes into the box and not up the stack, so that a caller inside a callback can
    // still give back its count or run its finish callback.
    try {
        step();
        return true;
    } catch (...) {
        resultBox->SetError(std::current_exception(), {});
        return false;
    }
}

qn::AvatarData MessageOf(AIO::DataChunk& chunk) {
    // The server's answer arrives as a ready message object, other data as bytes to parse. An
    // object of another type makes the cast throw, which AsyncSetBinaryData records.
    if (chunk.unserializedObject().has_value())
        return std::any_cast<qn::AvatarData>(chunk.unserializedObject());
    return qn::AvatarData::ParseFrom(*chunk.GetSharedReadMemoryStream());
}

/// Null unless the slot's make-up is combined with one of the avatar's own shapes.
const AvatarDefHelper::FaceDecalTrait* ShapedDecalOf(const AvatarClothesSuitSlotTrait& slot) {
    if (slot.category != AvatarModelCategory::Ornament)
        return nullptr;
    const auto* decal = AvatarDefHelper::suitInstanceOrnamentFaceDecalTraits().at(slot.clothesSuitSubIndex);
    // A negative index means that the decal uses no shape; 0 is a valid index.
    return decal && decal->shapeIndex >= 0 ? decal : nullptr;
}

} // namespace

/// One load of the worn suit: first the make-up shapes, then the closet items. Those arrive in any order and are put on
/// newest first, because a slot that two of them claim belongs to the newer.
class AvatarContent::SuitLoad : public std::enable_shared_from_this<SuitLoad> {
public:
    SuitLoad(AvatarContent& content, ResultBoxPtr resultBox, Action finishCallback)
        : m_content(ABase::Shared(&content)), m_document(content.avatarData().shared()),
          m_resultBox(std::move(resultBox)), m_finishCallback(std::move(finishCallback)) {}

    // The finish callback is handed to the second counter whether or not items were requested, so
    // a load that is halted after the shapes still finishes.
    void Start() {
        Record(m_resultBox, [this] { AsyncCollectValidClothesItemsAndLoadSuitSlotDocDatas(); });
        // The loads that it waits for keep this object; its own counter must not.
        m_shapesLoaded.WaitAll([weak = weak_from_this()] {
            // This constructor throws std::bad_weak_ptr when the object is gone, so whoever lowers
            // the counter to zero must still hold the load, as the shape callbacks do.
            const std::shared_ptr<SuitLoad> self(weak);
            if (self->canGoOn())
                Record(self->m_resultBox, [&self] { self->LoadClosetItems(); });
            self->m_itemsPutOn.WaitAll(self->m_finishCallback);
        });
    }

private:
    // One distinct item to put on. Deliveries find their record by its index, so the list must not
    // be reordered or shortened once requests have begun. The content is null until the item
    // arrives.
    struct WaitingSKUAdapterData {
        std::string id;
        std::int32_t stamp;
        qn::SKUAdapter pbSKUAdpater;
        std::shared_ptr<SkuAdapterContent> arrivedContent;
    };

    // False once the content is destroyed, since OnDestroy resets its state, or once the box says
    // to halt.
    bool canGoOn() const { return m_content->state() && !m_resultBox->shouldHalt(); }
    AvatarData& document() const { return Require(m_document, "The avatar's document"); }
    Ref<AvatarClothesSuitInstance> suit() const { return document().clothesSuitInstance(); }

    void AsyncCollectValidClothesItemsAndLoadSuitSlotDocDatas() {
        for (const AvatarClothesSuitSlotTrait& slot : AvatarClothesSuitSlotTraits::traits()) {
            const auto item = suit()->GetClosetSuitItem(slot).clothesItem;
            if (!item || !item->isValid())
                continue;
            // The same id may be collected from more than one slot; ListDistinctItems reduces the
            // list later.
            m_validItems.push_back(item);
            LoadMakeUpShape(slot, *item);
        }

        using namespace AModules::AvatarFaceShape;
        const Ref<ADE::IDParameterTable> face = document().primaryData()->faceShapeParamters();
        // Style 0 loads no eyebrow shape, and a style and density without a table entry are passed
        // over without an error.
        if (const std::uint8_t style = face->GetByteParam(ParamKey_EyebrowType); style != 0) {
            if (const auto* row = GetEyebrowContentInfo(style, face->GetByteParam(ParamKey_EyebrowDensity)))
                LoadShape(std::string(row->contentId), ContentDataType::ShapeMaterial, kEyebrowStyleShapeIndex);
        }
    }

    void LoadMakeUpShape(const AvatarClothesSuitSlotTrait& slot, ADE::ClothesItem& item) {
        const AvatarDefHelper::FaceDecalTrait* decal = ShapedDecalOf(slot);
        if (!decal || !item.docData())
            return;
        const auto settings = item.faceDecalDocData();
        const auto shapeIndex = static_cast<std::uint32_t>(decal->shapeIndex);
        // The default id is written into the item's document and not just used here, so later
        // readers of that document find the same shape.
        if (Require(settings, "The make-up's document").shapeContentId().empty()) {
            settings->setShapeContentId(
                std::string(LocalContentTable::GetDefaultContentId(decal->shapeContentDataType, shapeIndex)));
        }
        LoadShape(settings->shapeContentId(), decal->shapeContentDataType, shapeIndex);
    }

    void LoadShape(const std::string& contentId, ContentDataType type, std::uint32_t index) {
        // Counted before the request, so that a callback that runs before AsyncLoadContent returns
        // has a count to remove.
        m_shapesLoaded.AddWaitCount();
        const auto store = [=, self = shared_from_this()](const LocalContentTable::ContentInfo* row) {
            // A missing row is logged but kept out of the result box, so the suit goes on loading
            // without that shape.
            if (!row)
                Log::Error("Failed to load shape content. id:{}", contentId);
            else if (self->m_content->state())
                Record(self->m_resultBox, [&] { self->document().SetShapeData(type, index, shapeData(*row)); });
            // Removed for a missing row and a destroyed content too, because the wait in Start
            // ends only when the counts are gone.
            self->m_shapesLoaded.RemoveWaitCount();
        };
        LocalContentTable::AsyncLoadContent(m_resultBox, contentId, store);
    }

    void LoadClosetItems() {
        // Released last, so that an item that is still worn stays loaded.
        const auto previousChildren = std::exchange(m_content->_ChildrenContents, {});
        CheckOrSetDefaultClothesItemSlots();
        // Reading the flag also resets it, so it spares the mask for one load only.
        if (!std::exchange(m_content->keepLastBodySkinMaskTexture, false))
            LoadBodySkinMask();
        // The list is complete before the first request, because deliveries address it by index
        // and may come while the loop below is still running.
        ListDistinctItems();
        // Tested again before each request, since an earlier one may have recorded an error or
        // seen the content destroyed.
        for (std::size_t i = 0; i < m_waiting.size() && canGoOn(); ++i)
            RequestClosetItem(i);
    }

    /// The valid items have been collected already, so what is copied here is first put on by the next load.
    void CheckOrSetDefaultClothesItemSlots() const {
        // Without a born suit there is nothing to copy from, and the worn suit's slots stay as
        // they are.
        const Ref<ADE::AvatarClothesSuitInstanceDataEntity> born = ECHelper::bornSuitInstanceDataEntity();
        if (!born)
            return;
        using enum AvatarModelSubCategory_Ornament;
        for (const AvatarModelSubCategory_Ornament slot : {Hair, EyeBall, Nail}) {
            AvatarClothesSuitSlotTraits::CheckOrCopyClothesItemFrom(
                AvatarModelCategory::Ornament, static_cast<std::uint32_t>(slot), *suit()->dataEntity(), *born);
        }
    }

    // Without mask bytes, an existing texture is cleared; with bytes and a texture, nothing
    // happens; with bytes alone, the texture is loaded.
    void LoadBodySkinMask() {
        const Ref<AvatarClothesSuitInstance> worn = suit();
        const Ref<AIO::DataChunk> bytes = worn->dataEntity()->bodySkinMaskTextureBytes();
        if (ABase::Utility::IsNullOrEmpty(bytes)) {
            if (worn->bodySkinMaskTex())
                worn->ClearSkinMaskTextures();
            return;
        }
        if (worn->bodySkinMaskTex())
            return;
        // The texture counts as a dependant of the content until it arrives. Neither of this
        // load's counters includes it, so the finish callback does not wait for the mask.
        const Action release = m_content->AddNoneContentDependant();
        // A start that throws gives the dependant back here, in place of the texture's callback.
        if (!Record(m_resultBox, [&] { worn->AsyncLoadBodyMaskTexture(bytes, [release](const auto&) { release(); }); }))
            release();
    }

    // Sorts by stamp, newest first, and keeps the first record of each id. With A at stamp 5, B at
    // 9 and A again at 7, the result is B at 9, then A at 7; the older A is dropped. Equal stamps
    // keep the order of the slots.
    void ListDistinctItems() {
        std::ranges::stable_sort(m_validItems, std::greater(), [](const auto& item) { return item->stamp; });
        for (const std::shared_ptr<ADE::ClothesItem>& item : m_validItems) {
            // A missing shop item throws out of LoadClosetItems before any item has been
            // requested.
            if (std::ranges::find(m_waiting, item->id, &WaitingSKUAdapterData::id) == m_waiting.end())
                m_waiting.push_back({item->id, item->stamp, Require(item->pbAppClosetItemData(), "The shop item"), {}});
        }
    }

    void RequestClosetItem(std::size_t index) {
        const auto delivered = [self = shared_from_this(), index](const std::shared_ptr<SkuAdapterContent>& item) {
            self->m_waiting[index].arrivedContent = item;
            // The items are put on before this delivery's own count is removed. In the other order
            // the counter could reach zero in between and finish the load too early.
            Record(self->m_resultBox, [&self] { self->AsyncCheckSetSKUAdpatersToSuitInstance(); });
            self->m_itemsPutOn.RemoveWaitCount();
        };
        Ref<SkuAdapterContent> child;
        const auto request = [&] {
            // Another avatar, or the reload that ends this load, may be waiting for the same item.
            child = ContentManager::instance().AsyncRequestDependantContent<SkuAdapterContent>(
                m_resultBox->Branch(), *m_content, m_waiting[index].pbSKUAdpater, m_waiting[index].id, delivered);
        };
        // Counted first, because the item may be delivered before the request returns.
        m_itemsPutOn.AddWaitCount();
        // A request that throws gives its count back here, since the load would otherwise wait for
        // a delivery that was not arranged.
        if (!Record(m_resultBox, request))
            m_itemsPutOn.RemoveWaitCount();
        else if (m_content->state())
            m_content->_ChildrenContents.push_back(std::move(child));
    }

    /// Puts on the items that have arrived, up to the first that has not.
    void AsyncCheckSetSKUAdpatersToSuitInstance() {
        // If the second of three items arrives first, nothing is put on. When the first arrives,
        // both go on in order, and the third waits for its own delivery.
        while (canGoOn() && m_appliedCount < m_waiting.size() && m_waiting[m_appliedCount].arrivedContent) {
            // The count moves on before the adapter is called, so a call that leads back into this
            // method starts with the next record.
            const WaitingSKUAdapterData& record = m_waiting[m_appliedCount++];
            const Ref<AShop::SkuAdapter> heldAdapter = record.arrivedContent->skuAdapter();
            const Ref<AvatarClothesSuitInstance> heldSuit = suit();
            // Either may be missing, which must throw before the count is taken.
            const AShop::SkuAdapter& adapter = *heldAdapter;
            AvatarClothesSuitInstance& worn = *heldSuit;

            // This count is separate from the delivery's and holds back the finish callback until
            // the adapter reports that the item's data is set.
            m_itemsPutOn.AddWaitCount();
            adapter.AsyncSetToClothesSuitInstanceRuntimeData(
                m_resultBox, worn, record.pbSKUAdpater, record.stamp, false,
                [self = shared_from_this()] { self->m_itemsPutOn.RemoveWaitCount(); }, m_content.get());
        }
    }

    std::shared_ptr<AvatarContent> m_content;
    // Held apart from the content's own reference, which OnDestroy clears while callbacks of this
    // load may still be pending.
    std::shared_ptr<AvatarData> m_document;
    ResultBoxPtr m_resultBox;
    Action m_finishCallback;
    std::vector<std::shared_ptr<ADE::ClothesItem>> m_validItems;
    /// In the order of putting on.
    std::vector<WaitingSKUAdapterData> m_waiting;
    // Records below this index have already been taken for putting on; it only grows.
    std::size_t m_appliedCount = 0;
    ABase::WaitCounter m_shapesLoaded;
    // Covers both the deliveries that are awaited and the putting on that they start.
    ABase::WaitCounter m_itemsPutOn;
};

AvatarContent::AvatarContent(std::any appData, std::string id, const StatePtr& state)
    : ContentBase(std::move(appData), std::move(id), state), _AvatarDataCache(std::make_shared<AvatarDataCache>()) {}

const AvatarContent::AppData& AvatarContent::avatarAppData() const {
    // The pointer form of any_cast gives null for empty app data or another type, and Require
    // turns that into an error. The same happens after OnDestroy, which resets the app data.
    return Require(std::any_cast<AppData>(&appData()), "The avatar's role");
}

void AvatarContent::setAvatarData(Ref<AvatarData> document) {
    _AvatarData = std::move(document);
}

Ref<AvatarAccessoryDataBase> AvatarContent::contentData() const {
    return avatarData();
}

std::string AvatarContent::localCacheFilePath() const {
    // Needs the role from the app data, so the path can no longer be asked for once OnDestroy has
    // run.
    return AvatarHelper::GetAvatarDataCacheFilePathName(avatarAppData().roleId, id());
}

std::string AvatarContent::localCacheCrcFilePath() const {
    return AvatarHelper::GetAvatarDataCrcCacheFilePathName(avatarAppData().roleId, id());
}

void AvatarContent::AsyncStartLoadBySelf(const ResultBoxPtr& resultBox, SuccessCallback downloadFinishCallback) {
    // Cleared first, so that dataToCache does not take the message of an earlier load for the
    // answer to this one.
    _LoadFromServer = false;
    // Success is read from the box only when the load ends, so an error recorded at any stage
    // before that counts.
    const Action end = [resultBox, callback = std::move(downloadFinishCallback)] {
        GuardWithGeneralError([&] { callback(!resultBox->shouldHalt()); });
    };
    if (resultBox->shouldHalt())
        return end();

    const AppData& access = avatarAppData();
    // The cached chunks must be read before the request is built from them. The same cache is used
    // again when the document is filled from the answer.
    _AvatarDataCache->LoadCacheFiles(access.roleId, id());
    const auto request = MakeRef<NetRequireGetAvatar>(_AvatarDataCache->cachedDataChunks());
    request->roleId = access.roleId;
    request->avatarId = id();
    request->avatarToken = access.avatarToken;
    request->Send([self = ABase::Shared(this), resultBox, request, end](bool success) {
        if (!self->state())
            return end();
        // A request that succeeds without a response is treated as a network error too.
        if (!success || !request->resp) {
            resultBox->SetError(nullptr, "NetGeneralError");
            return end();
        }
        self->_LoadFromServer = true;
        const auto chunk = MakeRef<AIO::DataChunk>();
        chunk->setUnserializedObject(request->resp->AvatarData());
        self->AsyncSetBinaryData(resultBox, chunk, end);
    });
}

void AvatarContent::AsyncSetBinaryData(const ResultBoxPtr& resultBox, const Ref<AIO::DataChunk>& data,
                                       Action finishCallback) {
    const auto fill = [&] {
        // Parsing comes before any assignment, so unreadable data leaves the previous message and
        // document in place. The local pointer keeps the message alive through the call below,
        // even if OnDocumentFilled clears the member.
        const auto message = _PDAvatarData = std::make_shared<const qn::AvatarData>(MessageOf(*data));
        const auto document = MakeRef<AvatarData>(ECUser::instance().id(), avatarAppData().roleId, id());
        // The document can be reached through avatarData() before it is filled; its contents are
        // ready only when the load has finished.
        setAvatarData(document);
        document->SetAndCachePBDataAsync(resultBox, *message, true, *_AvatarDataCache->cachedDataChunks(),
                                         [self = ABase::Shared(this), resultBox, finishCallback] {
                                             self->OnDocumentFilled(resultBox, finishCallback);
                                         });
    };
    // When the filling starts normally, OnDocumentFilled takes over the finish callback; when it
    // throws, the callback must be run here.
    if (!Record(resultBox, fill))
        finishCallback();
}

void AvatarContent::OnDocumentFilled(const ResultBoxPtr& resultBox, const Action& finishCallback) {
    // The document is marked as deserialized before the suit load starts to read it. A content
    // that has been destroyed or halted skips both steps.
    if (state() && !resultBox->shouldHalt() && Record(resultBox, [this] { _AvatarData->SetDeserializedState(); }))
        return AsyncStartLoadClothesSuitInstance(resultBox, finishCallback);
    // With the message gone, dataToCache gives an empty value and a failed load is not cached.
    _PDAvatarData = nullptr;
    finishCallback();
}

void AvatarContent::AsyncStartLoadClothesSuitInstance(const ResultBoxPtr& resultBox, Action finishCallback) {
    // Nothing here keeps the load; it lives on through the callbacks that it hands out.
    std::make_shared<SuitLoad>(*this, resultBox, std::move(finishCallback))->Start();
}

void AvatarContent::AsyncRebuildWithContentDataReady(const ResultBoxPtr& resultBox, Action finishCallback) {
    // A rebuild gets no new answer, so the message from the earlier load is not offered for
    // caching again.
    _LoadFromServer = false;
    AsyncStartLoadClothesSuitInstance(resultBox,
                                      [callback = std::move(finishCallback)] { GuardWithGeneralError(callback); });
}

std::any AvatarContent::dataToCache() const {
    // The message is copied, so the worker that writes it does not depend on the member, which
    // OnDestroy may clear meanwhile.
    return _PDAvatarData && _LoadFromServer ? std::any(*_PDAvatarData) : std::any();
}

void AvatarContent::DoCacheToLocalT(const CacheFiles& files, const std::any& data) const {
    // An empty value, as dataToCache gives for a load that did not come from the server, writes no
    // file.
    if (const auto* message = std::any_cast<qn::AvatarData>(&data))
        WriteLocalCacheFileT(files, *MakeRef<AIO::DataChunk>(*message)->GetSharedReadMemoryStream(), true);
}

void AvatarContent::OnDestroy() {
    // The base class resets the state first, so a callback set off by releasing the children
    // already finds the content destroyed.
    ContentBase::OnDestroy();
    _ChildrenContents.clear();
    _AvatarData = nullptr;
    _PDAvatarData = nullptr;
    // The cache is emptied but the object stays, so the pointer remains valid for as long as the
    // content exists.
    _AvatarDataCache->Clear();
}
