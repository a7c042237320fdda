#pragma once

#include "wardrobe/CommodityCategory.h"

#include <span>
#include <string>
#include <vector>

namespace com::corvantad::qn {
class SKU;
}

/// The tags by which the shop sorts its products.
namespace ECClosetHelper {

/// Names one of the tag sets that the wardrobe knows. The numbers are never stored or sent. They lie beyond the
/// commodity categories, because a product keeps either in one field.
enum ProductTagsHash : std::int32_t {
    productTagsHash_NullOrInvalidTag = static_cast<std::int32_t>(CommodityCategory::ClothesEnd) + 1,
    productTagsHash_ECMeiTongWindow,
    productTagsHash_ECPeiJianWindow,
    productTagsHash_ECTouFaWindow,
    productTagsHash_ECMeiJiaWindow,
    productTagsHash_ECDaPeiWindow_SystemSuit,
    productTagsHash_ECDaPeiWindow_Suit,
    productTagsHash_ECDaPeiWindow_Coat,
    productTagsHash_ECDaPeiWindow_Brief,
    productTagsHash_ECDaPeiWindow_ShortSkirt,
    productTagsHash_ECDaPeiWindow_Dress,
    productTagsHash_ECDaPeiWindow_Underware,
    productTagsHash_ECDaPeiWindow_Shoe,
    productTagsHash_ECDaPeiWindow_Pants,
    productTagsHash_ECDaPeiWindow_Bra,
};

/// Throws KeyNotFoundError for a number that names no set.
std::vector<std::string> GetProductTags(std::int32_t productTagsHash);
/// The set that most of `tags` belong to, the earlier of two; the null set when none does.
ProductTagsHash FindBestAvailableProductTagsHash(std::span<const std::string> tags);

/// The tag of a product that fills just this slot.
std::string GetDefaultProductTag(std::uint32_t category, std::uint32_t subCategory);
/// The one tag of a SKU that brings none of its own.
std::vector<std::string> GetDefaultProductTags(const com::corvantad::qn::SKU& sku);

} // namespace ECClosetHelper
