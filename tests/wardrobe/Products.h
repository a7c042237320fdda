/*
 * Builds SKU messages for the wardrobe tests from slot keys, with a fixed colour and with
 * conflicts exactly as given.
 */
#pragma once

#include "net/schema/ECDef.h"
#include "wardrobe/SkuAdapter.h"

namespace test {

namespace qn = com::corvantad::qn;
using Keys = std::vector<std::uint32_t>;

/// A SKU with one component for each of `slots`.
inline qn::SKU SkuMessage(const std::string& id, const Keys& slots, const Keys& conflicts = {}) {
    auto sku = qn::SKU::CreateBuilder();
    sku.SetSkuId(id).SetColorValue("9,8,7").AddRangeConflictTypes(conflicts);
    for (const std::uint32_t key : slots) {
        auto component = qn::SKUComponent::CreateBuilder();
        component.SetComponentId(id).SetName(id).SetSkinOverlayMask(0);
        // Splits the key into its two parts: 1040 becomes category 1, sub-category 40.
        sku.AddComponents(component.SetCategory(key / 1000).SetSubCategory(key % 1000).Build());
    }
    return sku.Build();
}

} // namespace test
