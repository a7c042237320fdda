/*
 * Resolves a slot to the member of a suit that holds its item, helper data or runtime item.
 * PlaceAmong makes the choice, and three small helpers hand it the matching members of the stored
 * or runtime suit, so one trait finds both halves of a slot. The trait's methods then read, fill
 * or empty that place through a reference. SyncRuntimeDataToDataEntity joins the halves by writing
 * documents and hair data held as objects into the stored item as bytes.
 */
#include "wardrobe/AvatarClothesSuitSlotTrait.h"

#include "document/entities/AvatarClothesSuitInstanceDataEntity.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "hair/HairParam.h"
#include "io/ASerialization.h"
#include "io/Utility.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/SlotDocData.h"

namespace {

using Trait = AvatarClothesSuitSlotTrait;

// The five places must share one element type, since every return has to deduce the same `auto&`;
// a const suit gives a const reference. The index counts only for the three arrays: Decoration
// with index 4 gives `decorations.at(4)`, while a shoe ignores it. Any category not named here
// ends at the sock.
auto& PlaceAmong(const Trait& trait, auto& clothLayers, auto& ornaments, auto& decorations, auto& shoe, auto& sock) {
    switch (trait.category) {
    case AvatarModelCategory::SortedCloth: return clothLayers.at(trait.clothesSuitSubIndex);
    case AvatarModelCategory::Ornament: return ornaments.at(trait.clothesSuitSubIndex);
    case AvatarModelCategory::Decoration: return decorations.at(trait.clothesSuitSubIndex);
    case AvatarModelCategory::Shoe: return shoe;
    default: return sock;
    }
}

auto& ItemPlace(const Trait& trait, auto& suit) {
    return PlaceAmong(trait, suit.clothLayers, suit.ornamentItems, suit.decorationItems, suit.shoeItem, suit.sockItem);
}

auto& HelperPlace(const Trait& trait, auto& suit) {
    return PlaceAmong(trait, suit.clothLayerHelperData, suit.ornamentHelperData, suit.decorationHelperData,
                      suit.shoeHelperData, suit.sockHelperData);
}

std::shared_ptr<RuntimeClothesItem>& RuntimePlace(const Trait& trait, AvatarClothesSuitInstance& suit) {
    return PlaceAmong(trait, suit.clothLayerRuntimeItems, suit.ornamentRuntimeItems, suit.decorationRuntimeItems,
                      suit.shoeRuntimeItem, suit.sockRuntimeItem);
}

/// The place is empty before the item's own destruction can call back into the suit.
template <class Item>
bool DestroyItemAt(std::shared_ptr<Item>& place) {
    // The local pointer keeps the item alive until OnDestroy has returned, though the suit no
    // longer refers to it.
    const std::shared_ptr<Item> item = std::exchange(place, nullptr);
    if (item)
        item->OnDestroy();
    return item != nullptr;
}

} // namespace

std::shared_ptr<AvatarClothesSuitItemSlotDocDataBase> AvatarClothesSuitSlotTrait::CreateExtraDocDataInstance() const {
    return documentFactory ? documentFactory() : nullptr;
}

bool AvatarClothesSuitSlotTrait::isEntitySlotDirty(const StoredSuit& dataEntity) const {
    return HelperPlace(*this, dataEntity).dirty;
}

// The shoe slots share one helper, so a change through one of them shows in all three.
void AvatarClothesSuitSlotTrait::SetEntitySlotDirty(StoredSuit& dataEntity, bool isDirty) const {
    ADE::ClothesItemHelperData& helper = HelperPlace(*this, dataEntity);
    if (isDirty)
        helper.MarkDirty();
    else
        helper.dirty = false;
}

ADE::ClothesItemHelperData& AvatarClothesSuitSlotTrait::GetEntityItemHelperData(StoredSuit& dataEntity) const {
    return HelperPlace(*this, dataEntity);
}

const ADE::ClothesItemHelperData&
AvatarClothesSuitSlotTrait::GetEntityItemHelperData(const StoredSuit& dataEntity) const {
    return HelperPlace(*this, dataEntity);
}

std::shared_ptr<ADE::ClothesItem> AvatarClothesSuitSlotTrait::GetEntityItem(const StoredSuit& dataEntity) const {
    return ItemPlace(*this, dataEntity);
}

// `place` refers into the suit, so the assignment stores the new item there. An item already
// present is returned as it is, and making one does not mark the slot dirty here.
std::shared_ptr<ADE::ClothesItem> AvatarClothesSuitSlotTrait::GetEntityItem(StoredSuit& dataEntity,
                                                                            bool createIfEmpty) const {
    std::shared_ptr<ADE::ClothesItem>& place = ItemPlace(*this, dataEntity);
    if (!place && createIfEmpty)
        place = std::make_shared<ADE::ClothesItem>(*this);
    return place;
}

std::shared_ptr<RuntimeClothesItem> AvatarClothesSuitSlotTrait::GetRuntimeItem(AvatarClothesSuitInstance& suitInstance,
                                                                               bool createIfEmpty) const {
    std::shared_ptr<RuntimeClothesItem>& place = RuntimePlace(*this, suitInstance);
    // Should AddClothesItem return null, the slot stays empty and the caller gets null despite
    // `createIfEmpty`.
    if (!place && createIfEmpty)
        place = suitInstance.AddClothesItem(*this);
    return place;
}

bool AvatarClothesSuitSlotTrait::DestroyEntityItem(StoredSuit& dataEntity) const {
    return DestroyItemAt(ItemPlace(*this, dataEntity));
}

bool AvatarClothesSuitSlotTrait::DestroyRuntimeItem(AvatarClothesSuitInstance& suitInstance) const {
    return DestroyItemAt(RuntimePlace(*this, suitInstance));
}

void AvatarClothesSuitSlotTrait::SyncRuntimeDataToDataEntity(AvatarClothesSuitInstance& suitInstance) const {
    StoredSuit& stored = *suitInstance.dataEntity();
    // The overload with one argument never creates an item, so an empty slot stays empty and ends
    // the method below.
    const std::shared_ptr<ADE::ClothesItem> item = GetEntityItem(stored);
    // The eyelash's document is only ever read.
    if (!item || Is(AvatarModelSubCategory_Ornament::EyeLash))
        return;

    const bool isHair = Is(AvatarModelSubCategory_Ornament::Hair);
    // Read once, before the document step can set the flag. A clean hair slot that lacks its
    // document bytes but has its file gets the bytes and becomes dirty, yet its file is not
    // written again below.
    const bool wasDirty = isEntitySlotDirty(stored);
    if (wasDirty || ABase::Utility::IsNullOrEmpty(item->extraDocDataChunk())) {
        const AIO::IVNSerialization* document = item->docData().get();
        // Hair takes its colour parameters in place of the document. If the chosen object is null,
        // the stored bytes and the flag stay as they are.
        if (isHair)
            document = item->hairParam().get();
        if (document) {
            item->setExtraDocDataChunk(ABase::Utility::WriteToDataChunk(*document));
            SetEntitySlotDirty(stored, true);
        }
    }

    // Looks up without creating, so hair that has no runtime item or no diff data keeps its stored
    // file.
    const std::shared_ptr<RuntimeClothesItem> runtimeItem = GetRuntimeItem(suitInstance);
    if (isHair && runtimeItem && runtimeItem->hairDiffData() &&
        (wasDirty || ABase::Utility::IsNullOrEmpty(item->extraFileData()))) {
        item->setExtraFileData(AIO::ASerialization::SaveToDataChunk(runtimeItem->hairDiffData()));
        SetEntitySlotDirty(stored, true);
    }
}
