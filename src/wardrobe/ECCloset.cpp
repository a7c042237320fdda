/*
 * Empties the role's sub-closets and looks items up by id, in key order, where the first match
 * wins.
 */
#include "wardrobe/ECCloset.h"

#include "wardrobe/SpuManager.h"

void ECCloset::SubCloset::Clear() {
    dirty = true;
    // The list is swapped out first, so an OnDestroy that reaches back into this sub-closet
    // already finds it empty.
    for (const auto& item : std::exchange(items, {}))
        item->OnDestroy();
}

void ECCloset::Clear() {
    for (auto& [key, subCloset] : subClosets)
        subCloset.Clear();
}

std::shared_ptr<AShop::SkuAdapterInfo> ECCloset::FindItem(std::string_view closetItemId) const {
    for (const auto& [key, subCloset] : subClosets) {
        for (const auto& item : subCloset.items) {
            if (item->pbItem() && item->pbItem()->ClosetItemOrSkuId() == closetItemId)
                return item;
        }
    }
    return nullptr;
}
