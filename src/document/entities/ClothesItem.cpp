/*
 * Keeps the product of one slot as byte chunks and parses them into objects on demand. Beside the
 * chunks lie three cached objects: the shop message, the slot's document and the hair colour. A
 * new chunk drops the cached message, but a cached document or colour stays and wins over the
 * bytes. WriteTo stores the chunks alone, so an edited document or colour is saved only after its
 * bytes are set as a chunk again.
 */
#include "document/entities/ClothesItem.h"

#include "hair/HairParam.h"
#include "io/ABinaryWriter.h"
#include "io/Utility.h"
#include "net/schema/ECDef.h"
#include "wardrobe/AvatarClothesSuitSlotTrait.h"
#include "wardrobe/SlotDocData.h"

namespace ADE {

using ABase::Utility::IsNullOrEmpty;
using com::corvantad::qn::SKUAdapter;

void ClothesItem::setAppClosetItemData(Ref<AIO::DataChunk> chunk) {
    if (chunk != _AppClosetItemDataChunk)
        _pbAppClosetItemData = nullptr;
    _AppClosetItemDataChunk = std::move(chunk);
}

// The cache is filled only after parsing succeeds, so damaged bytes throw again on the next call.
std::shared_ptr<const SKUAdapter> ClothesItem::pbAppClosetItemData() {
    if (!_pbAppClosetItemData && !IsNullOrEmpty(_AppClosetItemDataChunk))
        _pbAppClosetItemData =
            std::make_shared<SKUAdapter>(SKUAdapter::ParseFrom(*_AppClosetItemDataChunk->OpenReadStream()));
    return _pbAppClosetItemData;
}

std::shared_ptr<AvatarClothesSuitItemSlotDocDataBase> ClothesItem::docData() {
    if (_ExtraDocData || IsNullOrEmpty(_ExtraDocDataChunk))
        return _ExtraDocData;
    // The trait may have no document type for this slot, and then the result stays null. The
    // document is cached only once it has been read in full, so an exception leaves no half-read
    // one behind.
    if (auto document = _Trait->CreateExtraDocDataInstance()) {
        ABase::Utility::ReadFromFileBytes(*document, _ExtraDocDataChunk);
        _ExtraDocData = std::move(document);
    }
    return _ExtraDocData;
}

std::shared_ptr<AvatarClothesSuitSlotFaceDecalDocDataBase> ClothesItem::faceDecalDocData() {
    return std::dynamic_pointer_cast<AvatarClothesSuitSlotFaceDecalDocDataBase>(docData());
}

// The hair slot keeps its colour in the same chunk that docData reads for a document, hence the
// test of the slot before the bytes are parsed as a HairParam.
Ref<HairParam> ClothesItem::hairParam() {
    if (!_DocumentData && _Trait->Is(AvatarModelSubCategory_Ornament::Hair) && !IsNullOrEmpty(_ExtraDocDataChunk))
        _DocumentData = ABase::Utility::ReadFromFileBytes<HairParam>(_ExtraDocDataChunk);
    return _DocumentData;
}

std::shared_ptr<AvatarClothesSuitItemSlotDocDataBase> ClothesItem::GetOrCreateDocData() {
    if (!_ExtraDocData)
        _ExtraDocData = _Trait->CreateExtraDocDataInstance();
    return _ExtraDocData;
}

// A stamp of 0 passes, as items read from old records have it, while INVALID_STAMP, which is -1,
// fails.
bool ClothesItem::isValid() const {
    return stamp >= 0 && !id.empty() && !IsNullOrEmpty(_AppClosetItemDataChunk);
}

void ClothesItem::Reset(std::string itemId, std::int32_t itemStamp, Ref<AIO::DataChunk> appItemData) {
    id = std::move(itemId);
    stamp = itemStamp;
    setAppClosetItemData(std::move(appItemData));
    _ExtraDocDataChunk = nullptr;
    _ExtraFileDataChunk = nullptr;
    // With the chunk gone docData has nothing to parse, so a worn product gets a default document
    // unless one is held. An emptied slot gets none.
    if (!id.empty())
        GetOrCreateDocData();
}

void ClothesItem::CopyFrom(const ClothesItem& other) {
    id = other.id;
    stamp = other.stamp;
    setAppClosetItemData(other._AppClosetItemDataChunk);
    _ExtraDocDataChunk = other._ExtraDocDataChunk;
    _ExtraFileDataChunk = other._ExtraFileDataChunk;
}

// The empty id keeps Reset from making a new document. The colour is cleared separately because
// Reset leaves it in place.
void ClothesItem::OnDestroy() {
    Reset({}, INVALID_STAMP, nullptr);
    _DocumentData = nullptr;
}

void ClothesItem::WriteTo(AIO::ABinaryWriter& writer) const {
    writer.WriteObsolete(id);
    writer.Write(stamp);
    writer.Write(_ExtraDocDataChunk);
    writer.Write(_ExtraFileDataChunk);
    writer.Write(_AppClosetItemDataChunk);
}

void ClothesItem::ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) {
    id = reader.ReadStringObsolete();
    // Records before version 2 have no stamp. Reading one anyway would eat the first four bytes of
    // the chunk that follows.
    stamp = header.ver >= 2 ? reader.ReadInt32() : 0;
    _ExtraDocDataChunk = reader.ReadDataChunk();
    _ExtraFileDataChunk = reader.ReadDataChunk();
    setAppClosetItemData(reader.ReadDataChunk());
}

void ClothesItemHelperData::MarkDirty() {
    // Main thread only, as the suit is.
    static std::uint64_t lastStamp = 0;
    dirty = true;
    changeStamp = ++lastStamp;
}

} // namespace ADE
