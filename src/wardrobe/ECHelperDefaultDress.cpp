/*
 * Dresses the bare slots of a suit from the born suit's product, and answers whether a slot is
 * worn or claimed by a worn product. The fill asks both questions for each slot, then writes the
 * stored item first and the runtime data after it. Loads started on the way are counted by one
 * wait counter, and the caller's callback waits for that counter. Pants and briefs are settled
 * before the first slot is filled.
 */
#include "core/WaitCounter.h"
#include "document/entities/AvatarDefHelper.h"
#include "net/schema/ECDef.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/AvatarClothesSuitSlotTraits.h"
#include "wardrobe/ECHelper.h"
#include "wardrobe/SkuAdapter.h"

#include <algorithm>

namespace ECHelper {
namespace {

using Cloth = AvatarModelSubCategory_SortedCloth;

// Gives a view into the stored suit, not a copy, so it must not outlive a change of those lists.
// The single shoe is shown as a list of one. An unlisted category gives an empty view, which reads
// as nothing worn and nothing in conflict.
std::span<const StoredSuit::ItemPtr> ItemsOf(const AvatarClothesSuitInstance& suit, AvatarModelCategory category) {
    const StoredSuit& stored = *suit.dataEntity();
    switch (category) {
    case AvatarModelCategory::SortedCloth: return stored.clothLayers;
    case AvatarModelCategory::Shoe: return {&stored.shoeItem, 1};
    case AvatarModelCategory::Ornament: return stored.ornamentItems;
    case AvatarModelCategory::Decoration: return stored.decorationItems;
    default: return {};
    }
}

bool WearsPants(const AvatarClothesSuitInstance& suit) {
    return IsClosetItemTakeOn(suit, AvatarModelCategory::SortedCloth, static_cast<std::uint32_t>(Cloth::Pants));
}

const AvatarClothesSuitSlotTrait& BriefSlot() {
    return *AvatarClothesSuitSlotTraits::GetTraitByCategory(AvatarModelCategory::SortedCloth, Cloth::Brief);
}

// Only the born suit's own briefs go; those of another product stay on under the pants. The stored
// and the runtime item go together, so that the two sides of the suit still agree.
void TakeOffBornBriefs(AvatarClothesSuitInstance& suit) {
    const auto briefs = BriefSlot().GetEntityItem(*suit.dataEntity());
    if (!briefs || !briefs->isValid() || briefs->id != kBornSuitClosetItemId)
        return;
    BriefSlot().DestroyEntityItem(*suit.dataEntity());
    BriefSlot().DestroyRuntimeItem(suit);
    suit.ClearSkinMask(true, true);
}

void FillFreeSlots(const ResultBoxPtr& resultBox, AvatarClothesSuitInstance& suit, const AShop::SkuAdapter& born,
                   const Ref<AIO::DataChunk>& itemBytes, const WaitCounterPtr& waitCounter) {
    // Read once, before any slot is filled, so what is put on below cannot change the answer.
    const bool allowsBriefs = !WearsPants(suit);
    if (!allowsBriefs)
        TakeOffBornBriefs(suit);

    const AShop::Sku sku = Require(born.sku, "The born suit's SKU"); // A box may shut down, which empties the adapter.
    // The same index selects the category and its list of sub-categories, so the two must stay in
    // step.
    for (std::uint32_t i = 0; i < AvatarDefHelper::category.size(); ++i) {
        const AvatarModelCategory category = AvatarDefHelper::category.at(i);
        if (category == AvatarModelCategory::Shoe)
            continue;
        for (const std::uint32_t sub : AvatarDefHelper::GetSubCategoryEnum(i)) {
            // Without the first test, the briefs taken off above would leave a free slot and be
            // put straight back on. The last one keeps a slot bare when, for example, a worn dress
            // lists the bra's key among its conflicts.
            if ((!allowsBriefs && WearableKey(category, sub) == BriefSlot().key()) ||
                IsClosetItemTakeOn(suit, category, sub) || IsConflictWithClosetItem(suit, category, sub))
                continue;
            const AShop::SkuComponent* model =
                sku.GetModelData(static_cast<std::int32_t>(category), static_cast<std::int32_t>(sub));
            // The born product has no model for this slot, which therefore stays free.
            if (!model)
                continue;
            suit.RecreateClothesItem(model->category, sub, kBornSuitClosetItemId, 0, itemBytes);
            // A garment that the suit wore before comes back with the textures that it decoded then.
            const bool garment = category == AvatarModelCategory::SortedCloth;
            if (const auto slot = garment ? suit.RequestClothesRuntimeItem(kBornSuitClosetItemId, model->category, sub)
                                          : std::nullopt)
                suit.TakeKeptGarment(*slot->runtimeItem, model->meshData.get(), model->materialDatas.get());
            // The wait counter is passed along so that the caller's callback can wait for what is
            // loaded here.
            born.SetModelDataToClothesSuitInstanceRuntimeData(kBornSuitClosetItemId, itemBytes, *model, suit, false,
                                                              resultBox, waitCounter);
            // Counterpart of TakeKeptGarment above, and like it for garments only; ornaments and
            // decorations skip both.
            if (const AvatarClothesSuitSlotTrait* slot =
                    garment ? AvatarClothesSuitSlotTraits::GetTraitByCategory(category, sub) : nullptr)
                suit.KeepGarment(*slot);
        }
    }
}

} // namespace

void AsyncCheckAndTakeOnDefaultClosetItem(const ResultBoxPtr& resultBox, AvatarClothesSuitInstance& suit,
                                          Action callback) {
    const Ref<StoredSuit> bornSuit = bornSuitInstanceDataEntity();
    const Ref<AShop::SkuAdapter> born = bornSuitClosetItemData();
    // The born suit is a single product, so the bytes stored with its bra serve for every slot
    // that is filled.
    const auto bra = bornSuit ? bornSuit->clothLayers[ClothesSuitClothLayerIndex::Bra] : nullptr;
    // Nothing is changed in this case: even born briefs under pants stay on.
    if (!born || !bra || !bra->isValid())
        return callback();

    const auto waitCounter = std::make_shared<ABase::WaitCounter>();
    try {
        FillFreeSlots(resultBox, suit, *born, bra->appClosetItemData(), waitCounter);
    } catch (...) {
        // Slots filled before the exception stay filled. The error is recorded rather than passed
        // on, so that WaitAll is still reached and the callback still runs.
        resultBox->SetError(std::current_exception(), {}, "ECHelper.AsyncCheckAndTakeOnDefaultClosetItem ");
    }
    waitCounter->WaitAll(std::move(callback));
}

bool IsClosetItemTakeOn(const AvatarClothesSuitInstance& suit, AvatarModelCategory category,
                        std::uint32_t subCategory) {
    const int index = AvatarClothesSuitSlotTraits::GetSoltIndex(static_cast<std::uint32_t>(category), subCategory);
    const auto items = ItemsOf(suit, category);
    // A slot without an index, or with one beyond the list, counts as not worn. The shoe's list
    // has one entry, so only index 0 can be worn there.
    return index >= 0 && index < std::ssize(items) && items[index] && items[index]->isValid();
}

bool IsConflictWithClosetItem(const AvatarClothesSuitInstance& suit, AvatarModelCategory category,
                              std::uint32_t subCategory) {
    const std::uint32_t key = WearableKey(category, subCategory);
    return std::ranges::any_of(ItemsOf(suit, category), [key](const StoredSuit::ItemPtr& item) {
        // An item without an id or without its product's message claims no slot.
        const auto product = item && !item->id.empty() ? item->pbAppClosetItemData() : nullptr;
        return product && std::ranges::count(product->Sku().ConflictTypesList(), key) > 0;
    });
}

} // namespace ECHelper
