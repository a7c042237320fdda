#include "wardrobe/ECClosetHelper.h"

#include "avatar/data/WearableTypes.h"
#include "net/schema/ECDef.h"

#include <span>

namespace ECClosetHelper {
namespace {

constexpr const char* kSuitTag = "suit";

// In the order of the sub-categories.
constexpr const char* kClothTags[] = {"bra", "brief", "underware", "pants", "dress", "coat"};
constexpr const char* kOrnamentTags[] = {"hair",      "eyeball",  "lip",      "nail",  "foundation",
                                         "eyeShadow", "eyeLiner", "eyeLash",  "cheek", "faceBright",
                                         "faceDark",  "eyeBrow",  "wholeFace"};

const char* TagAmong(std::span<const char* const> tags, std::uint32_t subCategory) {
    constexpr std::uint32_t kStep = 10;
    return subCategory % kStep == 0 && subCategory / kStep < tags.size() ? tags[subCategory / kStep] : kSuitTag;
}

} // namespace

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
    if (sku.ComponentsCount() != 1)
        return {kSuitTag};
    const auto component = sku.GetComponents(0);
    return {GetDefaultProductTag(component.Category(), component.SubCategory())};
}

} // namespace ECClosetHelper
