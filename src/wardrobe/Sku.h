#pragma once

#include "wardrobe/SkuComponent.h"

#include <string>
#include <string_view>
#include <vector>

namespace com::corvantad::qn {
class SKU;
}

namespace AShop {

/// One wearable variant of a product.
struct Sku {
    Sku() = default;
    /// The components have no resources yet.
    explicit Sku(const com::corvantad::qn::SKU& message);

    /// The colours of "r,g[,b[,a]]", or of several of these in parentheses. A channel that is missing or above 255
    /// stays that of opaque black.
    static std::vector<Color32> ParseColorValue(std::string_view text);
    std::vector<Color32> colorValues() const { return ParseColorValue(colorValue); }

    /// The first component for that slot, or null.
    const SkuComponent* GetModelData(std::int32_t category, std::int32_t subCategory) const;

    /// The slots that the SKU claims: conflictTypes or, for old files that lack it, what its components imply.
    std::vector<std::uint32_t> claimedTypes() const;
    /// The hair, eye and nail slots that it leaves alone even so, because it has nothing to put there.
    std::vector<std::uint32_t> invalidConflictTypes() const;

    void WriteTo(AIO::ABinaryWriter& writer) const;
    /// `header` is that of the adapter's file.
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header);

    std::string skuId;
    std::string iconId;
    /// Only files carry it.
    std::string url;
    std::string changeSfx;
    std::string colorKey;
    std::string colorValue;
    /// The wearable keys of the slots that it fills or empties.
    std::vector<std::uint32_t> conflictTypes;
    std::vector<std::string> tags;
    std::vector<SkuComponent> components;
};

} // namespace AShop
