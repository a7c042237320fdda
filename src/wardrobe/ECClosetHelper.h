#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace com::corvantad::qn {
class SKU;
}

/// The tags by which the shop sorts its products.
namespace ECClosetHelper {

/// The tag of a product that fills just this slot.
std::string GetDefaultProductTag(std::uint32_t category, std::uint32_t subCategory);
/// The one tag of a SKU that brings none of its own.
std::vector<std::string> GetDefaultProductTags(const com::corvantad::qn::SKU& sku);

} // namespace ECClosetHelper
