/*
 * Keeps two parallel records for each wardrobe slot in step: the stored item, with its owner id
 * and dirty flag, and the runtime item built from it. Code that treats slots alike reaches both
 * through the traits, so one loop serves garments, shoes and ornaments, while the clearing of
 * masks indexes the cloth layers directly. Changes go to the stored entity and destroy the runtime
 * item, which a later request creates again. Skin masks live in a texture family obtained from the
 * native suit, and are dropped when a garment or shoe that shaped them goes. That family is made
 * on demand and must be released before the native handle.
 */
#include "wardrobe/AvatarClothesSuitInstance.h"

#include "content/ContentManager.h"
#include "core/AsyncResultBox.h"
#include "document/TextureFamily.h"
#include "document/entities/AvatarClothesDataEntity.h"
#include "document/entities/AvatarDefHelper.h"
#include "io/DataChunk.h"
#include "tessil/api/wardrobe.h"
#include "wardrobe/AvatarClothesSuitSlotTraits.h"

#include <algorithm>

using Trait = AvatarClothesSuitSlotTrait;
namespace Traits = AvatarClothesSuitSlotTraits;

// The skin editor finds the body's mask in the native family by this key.
static_assert(static_cast<std::uint32_t>(AvatarServerFieldID::BodySkinMaskTex) == TessilSuitMask_BodySkin);

// The native suit is made at once, whereas its texture family waits for the first call of
// nativeTextureFamily.
AvatarClothesSuitInstance::AvatarClothesSuitInstance(const Ref<ADE::AvatarClothesSuitInstanceDataEntity>& dataEntity)
    : RuntimeDataOf(dataEntity),
      _NativeHandle(ABase::NativeRef::Adopt(AModules_ClothesSuitInstance_New(), "AvatarClothesSuitInstance.New")) {}

AvatarModelSubCategory_Shoe AvatarClothesSuitInstance::heelHeightGrade() const {
    // A shoe item may exist before its clothes data does, and that case also falls back to H0.
    const Ref<AvatarClothesData> shoes = shoeRuntimeItem ? shoeRuntimeItem->clothesData() : nullptr;
    return shoes ? static_cast<AvatarModelSubCategory_Shoe>(shoes->subCategory()) : AvatarModelSubCategory_Shoe::H0;
}

AvatarClothesSuitInstance::SlotItems AvatarClothesSuitInstance::GetClosetSuitItem(const Trait& trait) {
    return {trait.GetRuntimeItem(*this), dataEntity() ? trait.GetEntityItem(*dataEntity()) : nullptr};
}

std::optional<AvatarClothesSuitInstance::SlotItems>
AvatarClothesSuitInstance::RequestClothesRuntimeItem(const std::string& ownerItemId, std::uint32_t category,
                                                     std::uint32_t subCategory) {
    const Trait* trait = Traits::GetTraitByCategory(category, subCategory);
    // Ownership is checked before anything is created, so a product that has lost the slot to
    // another gets nothing and leaves the slot as it was.
    if (!trait || trait->GetEntityItemHelperData(*dataEntity()).ownerItemId != ownerItemId)
        return std::nullopt;
    return SlotItems{trait->GetRuntimeItem(*this, true), trait->GetEntityItem(*dataEntity(), true)};
}

AvatarClothesSuitInstance::RuntimeItemPtr AvatarClothesSuitInstance::AddClothesItem(const Trait& trait) {
    // Keys run on across slots: the first item made gets 1000 and the next 1001, whichever slots
    // they are for.
    return std::make_shared<RuntimeClothesItem>(ABase::Shared(this), _ClothesDataKeyStart++, trait);
}

void AvatarClothesSuitInstance::ClearRuntimeClothesItem(RuntimeItemPtr& runtimeItem) {
    // The slot is emptied first, so a nested call during OnDestroy finds null and does nothing,
    // while the local pointer keeps the item alive until OnDestroy returns.
    if (const RuntimeItemPtr item = std::exchange(runtimeItem, nullptr))
        item->OnDestroy();
}

void AvatarClothesSuitInstance::SetItemOwnerByConflictTypes(const std::string& owerItemId,
                                                            std::span<const std::uint32_t> conflictTypes,
                                                            std::span<const std::uint32_t> unsupportedConflictTypes,
                                                            std::int32_t stamp, bool editorNewAndForceOverride) {
    // Only the first entry is tested for the all-clothes key. The list that replaces it is still
    // filtered by the unsupported types below.
    if (!conflictTypes.empty() && conflictTypes.front() == kAllClothesKey)
        conflictTypes = AvatarHelper::GetAllClothesConflicts();

    for (const std::uint32_t key : conflictTypes) {
        if (std::count(unsupportedConflictTypes.begin(), unsupportedConflictTypes.end(), key) > 0)
            continue;
        const Trait* trait = Traits::GetTraitByConflictType(key);
        // A key packs category times kWearableKeysPerCategory plus subcategory, which the message
        // takes apart again. An unknown key is logged and the remaining ones are still handled.
        if (!trait)
            Log::Error("SuitSlotTrait not found! category:{}, subCategory:{}", key / kWearableKeysPerCategory,
                       key % kWearableKeysPerCategory);
        else if (editorNewAndForceOverride)
            TakeOverSlot(*trait, owerItemId, stamp);
        else
            ClaimWornSlot(*trait, owerItemId, stamp);
    }
}

void AvatarClothesSuitInstance::ClaimWornSlot(const Trait& trait, const std::string& owner, std::int32_t stamp) {
    ADE::ClothesItemHelperData& helper = trait.GetEntityItemHelperData(*dataEntity());
    const auto item = trait.GetEntityItem(*dataEntity());
    // With stamp 5, a slot without an owner is claimed if it has no stored item or one stamped 5.
    // An item stamped 3 blocks the claim, and a negative stamp blocks it even when the claim's
    // stamp is equal.
    if (!helper.ownerItemId.empty() || (item && (item->stamp < 0 || item->stamp != stamp)))
        return;
    // Called only to create the stored item where there is none, so that a claimed slot has one
    // even if the product puts nothing there.
    trait.GetEntityItem(*dataEntity(), true);
    helper.ownerItemId = owner;
}

void AvatarClothesSuitInstance::TakeOverSlot(const Trait& trait, const std::string& owner, std::int32_t stamp) {
    ADE::ClothesItemHelperData& helper = trait.GetEntityItemHelperData(*dataEntity());
    helper.ownerItemId = owner;
    // Taking over marks the slot dirty, which a claim by a product already worn does not.
    helper.MarkDirty();
    const auto item = trait.GetEntityItem(*dataEntity(), true);
    // The item itself stays but loses its id, and CopySlotFrom treats an item with an empty id as
    // an empty slot.
    item->id.clear();
    item->stamp = stamp;
    item->setAppClosetItemData(nullptr);
    trait.DestroyRuntimeItem(*this);
}

std::shared_ptr<ADE::ClothesItem>
AvatarClothesSuitInstance::RecreateClothesItem(std::uint32_t category, std::uint32_t subCategory,
                                               const std::string& itemId, std::int32_t stamp,
                                               const Ref<AIO::DataChunk>& appItemData) {
    const Trait* trait = Traits::GetTraitByCategory(category, subCategory);
    if (!trait)
        return nullptr;
    trait->DestroyRuntimeItem(*this);
    auto item = trait->GetEntityItem(*dataEntity(), true);
    item->Reset(itemId, stamp, appItemData);
    ADE::ClothesItemHelperData& helper = trait->GetEntityItemHelperData(*dataEntity());
    // The product placed here also becomes the slot's owner, so RequestClothesRuntimeItem accepts
    // the same id afterwards.
    helper.ownerItemId = itemId;
    helper.MarkDirty();
    return item;
}

// The id is a copy because callers pass that of an item, which is emptied on the way.
void AvatarClothesSuitInstance::SetClosetItemInvalid(std::string closetItemId) {
    bool clothRemoved = false;
    bool shoeRemoved = false;
    // The loop does not stop at the first match, because one product may fill several slots.
    for (const Trait& trait : Traits::traits()) {
        const auto item = trait.GetEntityItem(*dataEntity());
        if (!item || item->id != closetItemId)
            continue;
        trait.DestroyEntityItem(*dataEntity());
        trait.DestroyRuntimeItem(*this);
        clothRemoved |= trait.category == AvatarModelCategory::SortedCloth;
        shoeRemoved |= trait.category == AvatarModelCategory::Shoe;
    }
    // Taking off a garment clears the body's mask and those of the cloth layers, taking off a shoe
    // clears the body's alone, and any other item clears neither.
    ClearSkinMask(clothRemoved || shoeRemoved, clothRemoved);
}

void AvatarClothesSuitInstance::CopyFromDataEntity(const ADE::AvatarClothesSuitInstanceDataEntity& srcEntity) {
    bool clothChanged = false;
    // CopySlotFrom must stay on the left of the &&, since it does the copying. With the category
    // test first, slots other than garments would never be restored.
    for (const Trait& trait : Traits::traits())
        clothChanged |= CopySlotFrom(trait, srcEntity) && trait.category == AvatarModelCategory::SortedCloth;
    if (clothChanged)
        ClearSkinMaskTextures();
}

bool AvatarClothesSuitInstance::CopySlotFrom(const Trait& trait,
                                             const ADE::AvatarClothesSuitInstanceDataEntity& source) {
    // Ownership is copied before the items are compared, so it is restored even for slots that are
    // empty or keep their item.
    trait.GetEntityItemHelperData(*dataEntity()) = trait.GetEntityItemHelperData(source);

    const auto sourceItem = trait.GetEntityItem(source);
    if (!sourceItem || sourceItem->id.empty()) {
        trait.DestroyEntityItem(*dataEntity());
        return trait.DestroyRuntimeItem(*this);
    }
    const auto item = trait.GetEntityItem(*dataEntity(), true);
    if (item->id == sourceItem->id)
        return false;
    // Read before CopyFrom overwrites the item. If the slot held no product until now, its runtime
    // item is left alone and the result is false, so the masks stay.
    const bool wasWorn = !item->id.empty();
    item->CopyFrom(*sourceItem);
    return wasWorn && trait.DestroyRuntimeItem(*this);
}

// Runs synchronously: the callback, if there is one, is called before this returns.
void AvatarClothesSuitInstance::AsyncSyncRuntimeDataToDataEntity(const ResultBoxPtr& resultBox,
                                                                 const Action& callback) {
    try {
        // The try block surrounds the whole loop, so the first slot that throws ends it and the
        // slots after it are not synchronised.
        for (const Trait& trait : Traits::traits())
            trait.SyncRuntimeDataToDataEntity(*this);
    } catch (...) {
        resultBox->SetError(std::current_exception(), "CoroutineSyncRuntimeDataToDataEntity ornamentItems");
    }
    // Each device draws the body's mask for itself.
    if (dataEntity() && ContentManager::instance().enableCacheToLocal())
        dataEntity()->ResetBodySkinTexture();
    if (callback)
        callback();
}

Ref<AModules::TextureFamily> AvatarClothesSuitInstance::nativeTextureFamily() {
    // Once OnDestroy has reset the handle this condition fails, so no new family is made for a
    // destroyed suit.
    if (!_NativeTextureFamily && _NativeHandle) {
        _NativeTextureFamily =
            MakeRef<AModules::TextureFamily>(AModules_ClothesSuitInstance_GetTextureFamily(nativeHandle()));
        // Each mask is drawn or restored whole, and a take-on clears them to draw them again.
        _NativeTextureFamily->setKeepsSpareTargets(true);
    }
    return _NativeTextureFamily;
}

Handle<engine::Texture> AvatarClothesSuitInstance::GetMaskTexture(AvatarServerFieldID key) const {
    // Reads the member rather than calling nativeTextureFamily, so that merely asking for a mask
    // does not create the family.
    return _NativeTextureFamily ? _NativeTextureFamily->GetNativeTexture(static_cast<std::uint32_t>(key)) : nullptr;
}

void AvatarClothesSuitInstance::RemoveMaskTexture(AvatarServerFieldID key) {
    if (const Ref<AModules::TextureFamily> family = _NativeTextureFamily)
        family->RemoveNativeTexture(static_cast<std::uint32_t>(key));
}

Handle<engine::Texture> AvatarClothesSuitInstance::bodySkinMaskTex() const {
    return GetMaskTexture(AvatarServerFieldID::BodySkinMaskTex);
}

void AvatarClothesSuitInstance::AsyncLoadBodyMaskTexture(const Ref<AIO::DataChunk>& textureDataChunk,
                                                         TextureCallback callback) {
    AsyncLoadMaskTexture(AvatarServerFieldID::BodySkinMaskTex, textureDataChunk, std::move(callback));
}

void AvatarClothesSuitInstance::AsyncLoadClothsMaskTexture(const Trait& trait,
                                                           const Ref<AIO::DataChunk>& textureDataChunk,
                                                           TextureCallback callback) {
    AsyncLoadMaskTexture(trait.clothesMaskTextureFieldId(), textureDataChunk, std::move(callback));
}

void AvatarClothesSuitInstance::AsyncLoadMaskTexture(AvatarServerFieldID key,
                                                     const Ref<AIO::DataChunk>& textureDataChunk,
                                                     TextureCallback callback) {
    // Creates the family if this is its first use, so a stored mask can be loaded before any is
    // drawn. Call it only before OnDestroy, after which there is no family to load into.
    nativeTextureFamily()->AsyncLoadNativeTexture(nullptr, static_cast<std::uint32_t>(key), textureDataChunk,
                                                  std::move(callback));
}

void AvatarClothesSuitInstance::ClearSkinMaskTextures() {
    RemoveMaskTexture(AvatarServerFieldID::BodySkinMaskTex);
    // Iterates over a copy of the array, whose pointers keep the layers alive even if a slot is
    // changed while they are cleared.
    for (const RuntimeItemPtr& layer : std::array(clothLayerRuntimeItems))
        if (layer)
            layer->ClearSkinMaskTexture();
}

void AvatarClothesSuitInstance::ClearSkinMask(bool clearBodySKin, bool clearClothesSkin) {
    const Ref<ADE::AvatarClothesSuitInstanceDataEntity> stored = dataEntity();
    if (clearBodySKin) {
        stored->ResetBodySkinTexture();
        RemoveMaskTexture(AvatarServerFieldID::BodySkinMaskTex);
    }
    if (!clearClothesSkin)
        return;
    for (int i = 0; i < ClothesSuitClothLayerIndex::Num; ++i) {
        if (const RuntimeItemPtr layer = clothLayerRuntimeItems[i])
            layer->ClearSkinMaskTexture();
        // Only a layer that has stored bytes is marked dirty, so clearing twice does not flag it a
        // second time. The runtime texture above goes whether or not there are bytes.
        if (const auto& item = stored->clothLayers[i]; item && item->extraFileData()) {
            item->setExtraFileData(nullptr);
            stored->clothLayerHelperData[i].MarkDirty();
        }
    }
}

void AvatarClothesSuitInstance::KeepGarment(const Trait& trait) {
    const RuntimeItemPtr item = trait.GetRuntimeItem(*this);
    // An empty slot changes nothing here, so a garment kept earlier for it remains. Otherwise the
    // new garment replaces the earlier one.
    if (const Ref<AvatarClothesData> garment = item ? item->clothesData() : nullptr)
        _KeptGarments.insert_or_assign(&trait, RuntimeRef<AvatarAccessoryDataBase>(garment));
}

bool AvatarClothesSuitInstance::TakeKeptGarment(RuntimeClothesItem& item, const ADE::MeshDataEntity* mesh,
                                                const ADE::MaterialArrayDataEntity* materials) {
    // The map is keyed by the trait's address, so the item must refer to the same trait object
    // that KeepGarment was given.
    const auto kept = _KeptGarments.find(&item.trait());
    if (kept == _KeptGarments.end() || item.data())
        return false;
    const Ref<AvatarClothesData> garment = kept->second.ref().As<AvatarClothesData>();
    const ADE::AvatarClothesDataEntity* entity = garment ? garment->dataEntity().get() : nullptr;
    // Mesh and materials are compared by identity, not content: an equal mesh held in another
    // entity does not match.
    if (!entity || entity->meshData().get() != mesh || entity->materialArrayData().get() != materials)
        return false;
    // The garment stays in the map as well, so it can be given to the slot again after this item
    // has gone.
    item.setData(garment);
    return true;
}

void AvatarClothesSuitInstance::ClearRuntimeData() {
    _KeptGarments.clear();
    DestroyRuntimeItems();
    RuntimeDataOf::ClearRuntimeData();
    if (const Ref<AModules::TextureFamily> family = _NativeTextureFamily)
        family->ClearTextures();
}

void AvatarClothesSuitInstance::DestroyRuntimeItems() {
    for (const Trait& trait : Traits::traits())
        trait.DestroyRuntimeItem(*this);
}

void AvatarClothesSuitInstance::OnDestroy() {
    _KeptGarments.clear();
    RuntimeDataOf::OnDestroy();
    DestroyRuntimeItems();
    // The family came from the native suit, so it is let go before the handle is reset.
    _NativeTextureFamily = nullptr;
    _NativeHandle.Reset();
}
