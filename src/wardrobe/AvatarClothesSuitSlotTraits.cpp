/*
 * Holds the fixed table of slots and answers lookups by scanning it from the front. FindFirst does
 * the scan, and the public functions differ in what they match: the packed key, or a category with
 * a sub-category or an array index. The results are pointers into the table or numbers read from
 * it. The last two functions apply the traits to stored suits, collecting their items or filling
 * an unworn slot from another suit.
 */
#include "wardrobe/AvatarClothesSuitSlotTraits.h"

#include "document/entities/AvatarClothesSuitInstanceDataEntity.h"
#include "wardrobe/SlotDocData.h"

#include <algorithm>

namespace AvatarClothesSuitSlotTraits {
namespace {

using Trait = AvatarClothesSuitSlotTrait;
using enum AvatarServerFieldID;
using AvatarModelCategory::ACC_Unknown, AvatarModelCategory::SortedCloth, AvatarModelCategory::Shoe,
    AvatarModelCategory::Ornament, AvatarModelCategory::Decoration;

// Each instantiation is a plain function that fits DocumentFactory, so the table can hold its
// address and still be constexpr.
template <class Document>
std::shared_ptr<AvatarClothesSuitItemSlotDocDataBase> Make() {
    return std::make_shared<Document>();
}

// Position, category, sub-category, position in the category's array, first server field, document.
constexpr std::array<Trait, kSlotCount> kTraits{{
    {0, SortedCloth, 0, 0, ClothLayer0Id},
    {1, SortedCloth, 10, 1, ClothLayer1Id},
    {2, SortedCloth, 20, 2, ClothLayer2Id},
    {3, SortedCloth, 30, 3, ClothLayer3Id},
    {4, SortedCloth, 40, 4, ClothLayer4Id},
    {5, SortedCloth, 50, 5, ClothLayer5Id},
    {6, Ornament, 0, 0, HairId},
    {7, Ornament, 20, 1, LipId, Make<AvatarClothesSuitSlot_LipDocData>},
    {8, Ornament, 10, 2, EyeId},
    {9, Ornament, 30, 3, NailId},
    {10, Ornament, 40, 4, FaceFoundationId, Make<AvatarClothesSuitSlot_FaceFoundationDocData>},
    {11, Ornament, 50, 5, EyeShadowId, Make<AvatarClothesSuitSlot_EyeShadowDocData>},
    {12, Ornament, 60, 6, EyeLinerId, Make<AvatarClothesSuitSlot_EyeLinerDocData>},
    {13, Ornament, 70, 7, EyeLashId, Make<AvatarClothesSuitSlot_EyeLashDocData>},
    {14, Ornament, 80, 8, CheekId, Make<AvatarClothesSuitSlot_CheekDocData>},
    {15, Ornament, 90, 9, FaceBrightId, Make<AvatarClothesSuitSlot_FaceBrightDocData>},
    {16, Ornament, 100, 10, FaceDarkId, Make<AvatarClothesSuitSlot_FaceDarkDocData>},
    {17, Ornament, 110, 11, EyeBrowId, Make<AvatarClothesSuitSlot_EyeBrowDocData>},
    {18, Ornament, 120, 12, WholeFaceId, Make<AvatarClothesSuitSlot_WholeFaceDocData>},
    {19, ACC_Unknown, 0, 0, SockId},
    {20, Shoe, 0, 0, ShoeId},
    {21, Shoe, 10, 0, ShoeId},
    {22, Shoe, 100, 0, ShoeId},
    {23, Decoration, 0, 0, HatId},
    {24, Decoration, 10, 1, GlassesId},
    {25, Decoration, 20, 2, NecklaceId},
    {26, Decoration, 30, 3, LeftEarringId},
    {27, Decoration, 40, 4, RightEarringId},
    {28, Decoration, 60, 5, Ring1Id},
    {29, Decoration, 70, 6, Ring2Id},
    {30, Decoration, 80, 7, Ring3Id},
    {31, Decoration, 90, 8, Ring4Id},
    {32, Decoration, 100, 9, Ring5Id},
    {33, Decoration, 110, 10, Ring6Id},
    {34, Decoration, 120, 11, Ring7Id},
    {35, Decoration, 130, 12, Ring8Id},
    {36, Decoration, 140, 13, Ring9Id},
    {37, Decoration, 150, 14, Ring10Id},
    {38, Decoration, 160, 15, WatchId},
    {39, Decoration, 170, 16, BraceletId},
}};

// The first match in table order wins, which matters for the shoes, whose rows share index 0. The
// pointer stays valid because the table is static.
template <class Predicate>
const Trait* FindFirst(Predicate matches) {
    const auto* const found = std::find_if(kTraits.begin(), kTraits.end(), matches);
    return found == kTraits.end() ? nullptr : found;
}

// The index has to be looked up, as it does not follow from the sub-category: ornament 20 has
// index 1 and ornament 10 has index 2. Ornament 25 has no row and gives -1.
int IndexWithin(AvatarModelCategory category, std::uint32_t subCategory) {
    const Trait* trait =
        FindFirst([&](const Trait& slot) { return slot.category == category && slot.subCategory == subCategory; });
    return trait ? trait->clothesSuitSubIndex : -1;
}

} // namespace

std::span<const Trait, kSlotCount> traits() {
    return kTraits;
}

const Trait* GetTraitByConflictType(std::uint32_t conflictType) {
    return FindFirst([&](const Trait& slot) { return slot.key() == conflictType; });
}

const Trait* GetTraitByCategoryAndSubCategorySlotIndex(AvatarModelCategory category, int subCategoryIndex) {
    // An index without a slot becomes sub-category 0, for which each category in the table has a
    // row. Decoration with index 99 thus gives the hat's slot.
    return GetTraitByCategory(category, GetSubCategoryBySoltIndex(category, subCategoryIndex));
}

// Decoration with index 5 gives 60, since the table has no decoration 50. A result of 0 may be a
// real sub-category or mean that nothing matched, so it does not tell the two apart.
std::uint32_t GetSubCategoryBySoltIndex(AvatarModelCategory category, int subIndex) {
    const Trait* trait =
        FindFirst([&](const Trait& slot) { return slot.category == category && slot.clothesSuitSubIndex == subIndex; });
    return trait ? trait->subCategory : 0;
}

int GetSoltIndex(std::uint32_t category, std::uint32_t subCategory) {
    switch (const auto family = static_cast<AvatarModelCategory>(category)) {
    // The sock has a row with index 0, so the general lookup would return 0 for it; this case must
    // come first.
    case ACC_Unknown: return -1;
    // The sub-category is not checked, so a shoe with an unknown one also gives 0.
    case Shoe: return 0;
    default: return IndexWithin(family, subCategory);
    }
}

int GetClothLayerIndexBySubCategory(std::uint32_t subCategory) {
    return IndexWithin(SortedCloth, subCategory);
}

int GetOrnamentSlotIndexBySubCategory(std::uint32_t subCategory) {
    return IndexWithin(Ornament, subCategory);
}

int GetDecorationSlotIndexBySubCategory(std::uint32_t subCategory) {
    return IndexWithin(Decoration, subCategory);
}

// The array holds the suit's own items, not copies, so a change to one shows in the suit. The
// const entity ensures that no empty slot is filled on the way.
std::array<std::shared_ptr<ADE::ClothesItem>, kSlotCount>
GetClothesItems(const ADE::AvatarClothesSuitInstanceDataEntity& dataEntity) {
    std::array<std::shared_ptr<ADE::ClothesItem>, kSlotCount> items;
    for (const Trait& trait : kTraits)
        items[trait.totalIndexInSuit] = trait.GetEntityItem(dataEntity);
    return items;
}

void CheckOrCopyClothesItemFrom(AvatarModelCategory category, std::uint32_t subCategory,
                                ADE::AvatarClothesSuitInstanceDataEntity& destDataEntity,
                                const ADE::AvatarClothesSuitInstanceDataEntity& srcDataEntity) {
    const Trait* trait = GetTraitByCategory(category, subCategory);
    if (!trait)
        return;
    // Creates the destination's item even when the source has none, so the slot holds an item
    // afterwards in either case.
    const std::shared_ptr<ADE::ClothesItem> item = trait->GetEntityItem(destDataEntity, true);
    const std::shared_ptr<ADE::ClothesItem> source = trait->GetEntityItem(srcDataEntity);
    // An empty id, not a missing item, marks the slot as unworn. An item with an id is left alone,
    // whatever the source holds.
    if (item->id.empty() && source)
        item->CopyFrom(*source);
}

} // namespace AvatarClothesSuitSlotTraits
