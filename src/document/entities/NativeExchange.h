#pragma once

// For the native-backed entities: passing arrays and names across tessil's C interface.

#include "engine/base/Error.h"
#include "tessil/api/data.h"

#include <array>
#include <ranges>
#include <string>

namespace ADE {

/// Lends the elements for one call.
template <std::ranges::contiguous_range Range>
ADE_Array NativeArray(const Range& elements) {
    return {std::ranges::data(elements), static_cast<std::uint32_t>(std::ranges::size(elements))};
}

/// Throws InvalidDataError when tessil has refused what `operation` gave it. The reason is in the log.
inline void RequireAccepted(bool accepted, const char* operation) {
    if (!accepted)
        throw engine::InvalidDataError(std::string(operation) + " was given inconsistent data.");
}

/// Receives a name in UTF-16; a longer one is cut off.
struct NameBuffer {
    static constexpr std::uint32_t kCapacity = 128;

    /// The first `length` units as UTF-8.
    std::string Text(std::uint32_t length) const;

    std::array<std::uint16_t, kCapacity> units{};
};

} // namespace ADE
