#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace AShop {
class SkuAdapterInfo;
}

/// The items that a role owns. No flow lists them yet: worn items come inside the avatar, others from the shop.
class ECCloset {
public:
    struct SubCloset {
        /// Releases the items and marks the listing as stale.
        void Clear();

        bool dirty = false;
        std::vector<std::shared_ptr<AShop::SkuAdapterInfo>> items;
    };

    /// Empties the sub-closets, which stay.
    void Clear();
    /// Null when no sub-closet has it.
    std::shared_ptr<AShop::SkuAdapterInfo> FindItem(std::string_view closetItemId) const;

    std::map<std::int32_t, SubCloset> subClosets;
};
