/*
 * Stores and restores a worn suit slot by slot, followed by the body's skin mask. Reading and
 * writing name the slot arrays directly, because their order is the file layout, while copying,
 * dirty checks, stamps and teardown walk the slot traits. The mask is held either as bytes or as a
 * texture from an old file, which turns into bytes when first asked for. Helper data, with its
 * dirty flags, is not written.
 */
#include "document/entities/AvatarClothesSuitInstanceDataEntity.h"

#include "content/assets/AssetManager.h"
#include "document/entities/TextureDataEntity.h"
#include "engine/base/Task.h"
#include "engine/base/ThreadPool.h"
#include "hair/HairParam.h"
#include "io/ABinaryReader.h"
#include "io/ABinaryWriter.h"
#include "io/ASerialization.h"
#include "ui/BootStringTable.h"
#include "ui/TipCriticalErrorWindow.h"
#include "wardrobe/AvatarClothesSuitSlotTraits.h"

#include <algorithm>
#include <limits>

namespace ADE {
namespace {

using AvatarClothesSuitSlotTraits::traits;
using ItemPtr = AvatarClothesSuitInstanceDataEntity::ItemPtr;

// The exception is taken by value because the coroutine may be suspended on its way to the main
// thread, after the catch block that started it has ended.
engine::Task ShowMemoryError(std::exception_ptr error) {
    if (!engine::IsMainThread())
        co_await engine::ToMain();
    TipCriticalErrorWindow::ShowMe(error, BootStringTable::Get("MemoryError"),
                                   TipCriticalErrorWindow::ActionType::QuitApp);
}

/// None, after an error box, when that fails.
Ref<AIO::DataChunk> SaveMask(const Ref<TextureDataEntity>& mask) {
    try {
        return AIO::ASerialization::SaveToDataChunk(mask, AssetManager::resourcePlatform());
    } catch (...) {
        // Any exception ends here. It has to be captured inside the handler, and the caller gets
        // null without waiting for the box.
        engine::StartTask(ShowMemoryError(std::current_exception()));
        return nullptr;
    }
}

void WriteClothesItem(AIO::ABinaryWriter& writer, const ItemPtr& item) {
    // An empty slot is stored as this flag alone, so the slots after it keep their positions.
    writer.Write(item != nullptr);
    if (item)
        item->WriteTo(writer);
}

void WriteClothesItems(AIO::ABinaryWriter& writer, std::span<const ItemPtr> items) {
    writer.WriteCount(items.size());
    for (const ItemPtr& item : items)
        WriteClothesItem(writer, item);
}

ItemPtr ReadClothesItem(AvatarModelCategory category, int slotIndex, AIO::ABinaryReader& reader,
                        const AIO::FileInfo& header) {
    // The flag is read before the trait is looked up, so category and slot index matter only for a
    // filled slot.
    if (!reader.ReadBoolean())
        return nullptr;
    auto item = std::make_shared<ClothesItem>(
        Require(AvatarClothesSuitSlotTraits::GetTraitByCategoryAndSubCategorySlotIndex(category, slotIndex), "slot"));
    item->ReadFrom(reader, header);
    return item;
}

/// Slots beyond the stored count keep their items. Stored items beyond the slots are read and dropped, so that
/// what follows them is read from its own place.
void ReadClothesItems(AvatarModelCategory category, std::span<ItemPtr> items, AIO::ABinaryReader& reader,
                      const AIO::FileInfo& header) {
    const std::size_t count = reader.ReadCount();
    // Surplus decorations are refused before any is read; in the other categories they are read
    // and dropped.
    if (category == AvatarModelCategory::Decoration && count > items.size())
        throw engine::InvalidDataError("A suit has too many decorations. File corrupted!");
    for (std::size_t i = 0; i < count; ++i) {
        // A surplus item has no slot of its own, so it borrows the trait of slot 0 just to be
        // parsed. With 3 slots and a count of 5, items 3 and 4 are read this way and then
        // discarded.
        ItemPtr item = ReadClothesItem(category, static_cast<int>(i < items.size() ? i : 0), reader, header);
        if (i < items.size())
            items[i] = std::move(item);
    }
}

} // namespace

Ref<AIO::DataChunk> AvatarClothesSuitInstanceDataEntity::bodySkinMaskTextureBytes() const {
    // Although const, the first call may change both mutable members: the texture is saved to
    // bytes once and later calls return those.
    if (!_BodySkinMaskTextureBytes && _BodySkinMaskTextureData) {
        _BodySkinMaskTextureBytes = SaveMask(_BodySkinMaskTextureData);
        // The texture is dropped only once the bytes exist. After a failed save it stays, so the
        // next call tries again.
        if (_BodySkinMaskTextureBytes)
            _BodySkinMaskTextureData = nullptr;
    }
    return _BodySkinMaskTextureBytes;
}

void AvatarClothesSuitInstanceDataEntity::setBodySkinMaskTextureBytes(Ref<AIO::DataChunk> bytes) {
    _BodySkinMaskTextureBytes = std::move(bytes);
    _BodySkinMaskTextureData = nullptr; // Or a dropped mask would come back.
}

void AvatarClothesSuitInstanceDataEntity::ResetBodySkinTexture() {
    // The setter does not mark a change, since loading, cloning and teardown use it too, so the
    // flag is set here.
    bodySkinMaskTexHelperData.MarkDirty();
    setBodySkinMaskTextureBytes(nullptr);
}

Ref<HairParam> AvatarClothesSuitInstanceDataEntity::EditHairParam() {
    const ItemPtr& hair = ornamentItems[ClothesSuitOrnamentIndex::Hair];
    if (!hair)
        return nullptr;
    Ref<HairParam> param = hair->hairParam();
    if (!param) {
        // The new parameters are reset before the hair gets them, so the item never holds
        // uninitialised ones.
        param = MakeRef<HairParam>();
        param->Reset();
        hair->setHairParam(param);
    }
    // Marked before the caller has changed anything, because later edits through the returned
    // object are not seen here.
    ornamentHelperData[ClothesSuitOrnamentIndex::Hair].MarkDirty();
    return param;
}

bool AvatarClothesSuitInstanceDataEntity::isDirty() const {
    // The mask is no item slot and has its own flag, tested beside those that the traits report.
    return bodySkinMaskTexHelperData.dirty ||
           std::any_of(traits().begin(), traits().end(),
                       [this](const AvatarClothesSuitSlotTrait& trait) { return trait.isEntitySlotDirty(*this); });
}

std::int32_t AvatarClothesSuitInstanceDataEntity::getNextStamp() const {
    // Starting at 0 makes an empty suit return 1. Items stamped 4 and 9 return 10, and the largest
    // value returns itself because adding 1 would overflow.
    std::int32_t newest = 0;
    for (const AvatarClothesSuitSlotTrait& trait : traits())
        if (const ItemPtr item = trait.GetEntityItem(*this))
            newest = std::max(newest, item->stamp);
    // Stamps come from the server, so the largest one is possible.
    return newest == std::numeric_limits<std::int32_t>::max() ? newest : newest + 1;
}

Ref<AvatarClothesSuitInstanceDataEntity> AvatarClothesSuitInstanceDataEntity::Clone() const {
    auto clone = MakeRef<AvatarClothesSuitInstanceDataEntity>();
    // The new suit starts with empty slots, so passing true asks the trait for an item to copy
    // into. Slots that are empty here are left empty there.
    for (const AvatarClothesSuitSlotTrait& trait : traits()) {
        if (const ItemPtr item = trait.GetEntityItem(*this))
            trait.GetEntityItem(*clone, true)->CopyFrom(*item);
        // Copied for empty slots too, so a slot that was emptied and marked dirty stays dirty in
        // the copy.
        trait.GetEntityItemHelperData(*clone) = trait.GetEntityItemHelperData(*this);
    }
    // Going through the getter turns an old texture into bytes first, so the copy never has to
    // convert it.
    clone->setBodySkinMaskTextureBytes(bodySkinMaskTextureBytes());
    return clone;
}

void AvatarClothesSuitInstanceDataEntity::WriteTo(AIO::ABinaryWriter& writer) const {
    WriteClothesItems(writer, clothLayers);
    WriteClothesItems(writer, ornamentItems);
    WriteClothesItem(writer, sockItem);
    WriteClothesItem(writer, shoeItem);
    WriteClothesItems(writer, decorationItems);
    // Written as bytes whatever form the mask was loaded in, which is the layout that
    // ReadBodySkinMask expects from version 3 on.
    writer.Write(bodySkinMaskTextureBytes());
}

void AvatarClothesSuitInstanceDataEntity::ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) {
    ReadClothesItems(AvatarModelCategory::SortedCloth, clothLayers, reader, header);
    ReadClothesItems(AvatarModelCategory::Ornament, ornamentItems, reader, header);
    // The sock belongs to none of the four wearable categories, so its trait is looked up under
    // ACC_Unknown.
    sockItem = ReadClothesItem(AvatarModelCategory::ACC_Unknown, 0, reader, header);
    shoeItem = ReadClothesItem(AvatarModelCategory::Shoe, 0, reader, header);
    ReadClothesItems(AvatarModelCategory::Decoration, decorationItems, reader, header);
    ReadBodySkinMask(reader, header.ver);
}

// Version 3 and later store the bytes as they are. Versions 1 and 2 embed a texture object, which
// is converted at once. Version 0 holds bare pixels, which are wrapped in a texture and converted
// only when asked for.
void AvatarClothesSuitInstanceDataEntity::ReadBodySkinMask(AIO::ABinaryReader& reader, std::uint32_t version) {
    constexpr std::uint32_t kRawMaskFormat = 4;

    // Clears both forms first, so a file without a mask does not leave the previous one in place.
    setBodySkinMaskTextureBytes(nullptr);
    if (version >= 3) {
        _BodySkinMaskTextureBytes = reader.ReadDataChunk();
    } else if (version >= 1) {
        if (const auto mask = reader.ReadNativeEmbededObject<TextureDataEntity>())
            _BodySkinMaskTextureBytes = SaveMask(mask);
    } else if (const Ref<AIO::DataChunk> pixels = reader.ReadDataChunk()) {
        _BodySkinMaskTextureData = MakeRef<TextureDataEntity>();
        _BodySkinMaskTextureData->setTextureBuffer(pixels);
        _BodySkinMaskTextureData->setFormat(kRawMaskFormat);
    }
}

// The items are torn down while still in their slots, and the base class goes last.
void AvatarClothesSuitInstanceDataEntity::OnDestroy() {
    setBodySkinMaskTextureBytes(nullptr);
    for (const AvatarClothesSuitSlotTrait& trait : traits())
        if (const ItemPtr item = trait.GetEntityItem(*this))
            item->OnDestroy();
    Framed::OnDestroy();
}

} // namespace ADE
