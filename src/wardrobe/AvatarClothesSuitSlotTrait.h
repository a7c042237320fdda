#pragma once

#include "document/AvatarServerFieldID.h"
#include "document/WearableTypes.h"

#include <memory>

class AvatarClothesSuitInstance;
class AvatarClothesSuitItemSlotDocDataBase;
class RuntimeClothesItem;

namespace ADE {
class AvatarClothesSuitInstanceDataEntity;
class ClothesItem;
struct ClothesItemHelperData;
} // namespace ADE

/// One of a suit's forty slots: where its item lies in the stored and in the runtime suit, which server fields carry
/// it, and which document it has. The three shoe slots, one for each heel grade, share one place.
struct AvatarClothesSuitSlotTrait {
    using StoredSuit = ADE::AvatarClothesSuitInstanceDataEntity;
    using DocumentFactory = std::shared_ptr<AvatarClothesSuitItemSlotDocDataBase> (*)();

    /// The position in the table of all slots.
    int totalIndexInSuit;
    /// ACC_Unknown for the sock.
    AvatarModelCategory category;
    std::uint32_t subCategory;
    /// The position in the category's array.
    int clothesSuitSubIndex;
    AvatarServerFieldID afMainId;
    /// Null for a slot without a document.
    DocumentFactory documentFactory = nullptr;
    AvatarServerFieldID afStampId = afMainId + 1;
    AvatarServerFieldID afAppItemDataId = afMainId + 2;
    AvatarServerFieldID afExtraDocDataId = afMainId + 3;
    AvatarServerFieldID afExtraFileId = afMainId + 4;

    constexpr std::uint32_t key() const { return WearableKey(category, subCategory); }
    bool Is(AvatarModelSubCategory_Ornament ornament) const {
        return key() == WearableKey(AvatarModelCategory::Ornament, ornament);
    }
    /// The key of the slot's skin mask in the suit's texture family.
    AvatarServerFieldID clothesMaskTextureFieldId() const { return afExtraFileId; }

    /// Null for a slot without a document.
    std::shared_ptr<AvatarClothesSuitItemSlotDocDataBase> CreateExtraDocDataInstance() const;

    bool isEntitySlotDirty(const StoredSuit& dataEntity) const;
    void SetEntitySlotDirty(StoredSuit& dataEntity, bool isDirty) const;
    ADE::ClothesItemHelperData& GetEntityItemHelperData(StoredSuit& dataEntity) const;
    const ADE::ClothesItemHelperData& GetEntityItemHelperData(const StoredSuit& dataEntity) const;

    // Null when the slot is empty and stays so.
    std::shared_ptr<ADE::ClothesItem> GetEntityItem(const StoredSuit& dataEntity) const;
    std::shared_ptr<ADE::ClothesItem> GetEntityItem(StoredSuit& dataEntity, bool createIfEmpty) const;
    std::shared_ptr<RuntimeClothesItem> GetRuntimeItem(AvatarClothesSuitInstance& suitInstance,
                                                       bool createIfEmpty = false) const;

    // Each empties the item and takes it out of the suit. False when there was none.
    bool DestroyEntityItem(StoredSuit& dataEntity) const;
    bool DestroyRuntimeItem(AvatarClothesSuitInstance& suitInstance) const;

    /// Turns what exists only as objects (a make-up document, the hair's colour and fit) into the stored item's bytes,
    /// where the slot is dirty or lacks them, and then marks it dirty.
    void SyncRuntimeDataToDataEntity(AvatarClothesSuitInstance& suitInstance) const;
};
