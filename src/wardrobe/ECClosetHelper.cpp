/*
 * Translates between set numbers, tag names and wardrobe slots, with the position in a table as
 * the link. kTagSets is read in both directions, from number to tag and from a product's tags back
 * to the best number, so its order must follow the enum. Slots find their tag through the two
 * shorter tables, and whatever fits no slot falls back to the suit tag.
 */
#include "wardrobe/ECClosetHelper.h"

#include "document/WearableTypes.h"
#include "engine/base/Error.h"
#include "net/schema/ECDef.h"

#include <algorithm>

namespace ECClosetHelper {
namespace {

constexpr const char* kSuitTag = "suit";

// In the order of the sub-categories.
constexpr const char* kClothTags[] = {"bra", "brief", "underware", "pants", "dress", "coat"};
constexpr const char* kOrnamentTags[] = {"hair",      "eyeball",  "lip",      "nail",  "foundation",
                                         "eyeShadow", "eyeLiner", "eyeLash",  "cheek", "faceBright",
                                         "faceDark",  "eyeBrow",  "wholeFace"};

// In the order of ProductTagsHash. Each set is one tag.
constexpr const char* kTagSets[] = {"invalid",  "eye",       "decoration", "hair",  "nail",
                                    "sys-suit", "suit",      "coat",       "brief", "short-skirt",
                                    "dress",    "underware", "shoe",       "pants", "bra"};
// Fails the build when a name or a number is added on one side only. Two swapped names still pass,
// so the order has to be kept by hand.
static_assert(productTagsHash_NullOrInvalidTag + std::ssize(kTagSets) == productTagsHash_ECDaPeiWindow_Bra + 1);

// Sub-categories count in steps of ten, so a garment's 30 gives index 3, "pants". A number between
// the steps, such as 35, or past the table, such as 60 for garments, gives the suit tag.
const char* TagAmong(std::span<const char* const> tags, std::uint32_t subCategory) {
    constexpr std::uint32_t kStep = 10;
    return subCategory % kStep == 0 && subCategory / kStep < tags.size() ? tags[subCategory / kStep] : kSuitTag;
}

} // namespace

std::vector<std::string> GetProductTags(std::int32_t productTagsHash) {
    if (productTagsHash < productTagsHash_NullOrInvalidTag || productTagsHash > productTagsHash_ECDaPeiWindow_Bra)
        throw engine::KeyNotFoundError("No product tags have the hash " + std::to_string(productTagsHash));
    return {kTagSets[productTagsHash - productTagsHash_NullOrInvalidTag]};
}

ProductTagsHash FindBestAvailableProductTagsHash(std::span<const std::string> tags) {
    // Counts repeats too: for "coat", "dress", "dress" the dress set scores 2 and wins.
    const auto matches = [tags](const char* tag) { return std::ranges::count(tags, tag); };
    // The first of equal maxima is taken, so the table's order breaks a tie, not the order of the
    // tags. With no match every score is 0, and index 0 is the null set.
    const auto index = std::ranges::max_element(kTagSets, {}, matches) - std::begin(kTagSets);
    return static_cast<ProductTagsHash>(productTagsHash_NullOrInvalidTag + index);
}

std::string GetDefaultProductTag(std::uint32_t category, std::uint32_t subCategory) {
    switch (static_cast<AvatarModelCategory>(category)) {
    case AvatarModelCategory::SortedCloth: return TagAmong(kClothTags, subCategory);
    case AvatarModelCategory::Shoe: return "shoe";
    case AvatarModelCategory::Ornament: return TagAmong(kOrnamentTags, subCategory);
    case AvatarModelCategory::Decoration: return "decoration";
    default: return kSuitTag;
    }
}

std::vector<std::string> GetDefaultProductTags(const com::corvantad::qn::SKU& sku) {
    // A product of several parts fills no single slot, and one without parts has none to ask, so
    // both count as suits.
    if (sku.ComponentsCount() != 1)
        return {kSuitTag};
    const auto component = sku.GetComponents(0);
    return {GetDefaultProductTag(component.Category(), component.SubCategory())};
}

} // namespace ECClosetHelper
