#pragma once

#include "wardrobe/AvatarClothesSuitSlotTrait.h"

#include <array>
#include <span>

/// The constant table of a suit's slots. Any thread may use it.
namespace AvatarClothesSuitSlotTraits {

inline constexpr std::size_t kSlotCount = 40;

/// Cloth layers, ornaments, the sock, the shoes, decorations.
std::span<const AvatarClothesSuitSlotTrait, kSlotCount> traits();

// Null when no slot has that key.
const AvatarClothesSuitSlotTrait* GetTraitByConflictType(std::uint32_t conflictType);
template <class Category, class SubCategory>
const AvatarClothesSuitSlotTrait* GetTraitByCategory(Category category, SubCategory subCategory) {
    return GetTraitByConflictType(WearableKey(category, subCategory));
}
/// An index without a slot gives the category's first slot.
const AvatarClothesSuitSlotTrait* GetTraitByCategoryAndSubCategorySlotIndex(AvatarModelCategory category,
                                                                            int subCategoryIndex);

/// 0 for an index without a slot, and for shoes.
std::uint32_t GetSubCategoryBySoltIndex(AvatarModelCategory category, int subIndex);

// The position in the category's array: -1 for an unknown sub-category and for the sock, 0 for any shoe.
int GetSoltIndex(std::uint32_t category, std::uint32_t subCategory);
int GetClothLayerIndexBySubCategory(std::uint32_t subCategory);
int GetOrnamentSlotIndexBySubCategory(std::uint32_t subCategory);
int GetDecorationSlotIndexBySubCategory(std::uint32_t subCategory);

/// Each slot's item, null where there is none. The shoe appears three times.
std::array<std::shared_ptr<ADE::ClothesItem>, kSlotCount>
GetClothesItems(const ADE::AvatarClothesSuitInstanceDataEntity& dataEntity);

/// Gives a slot in which nothing is worn the source's item. The slot's dirty flag and owner stay.
void CheckOrCopyClothesItemFrom(AvatarModelCategory category, std::uint32_t subCategory,
                                ADE::AvatarClothesSuitInstanceDataEntity& destDataEntity,
                                const ADE::AvatarClothesSuitInstanceDataEntity& srcDataEntity);

} // namespace AvatarClothesSuitSlotTraits
