#pragma once

#include <algorithm>
#include <cstddef>
#include <ranges>
#include <stdexcept>
#include <utility>

namespace tessil {

/// Refuses data that breaks one of its own rules.
inline void Require(bool holds, const char* rule) {
    if (!holds)
        throw std::invalid_argument(rule);
}

/// True when `index` names one of `count` elements.
constexpr bool InRange(std::integral auto index, std::size_t count) {
    return std::cmp_greater_equal(index, 0) && std::cmp_less(index, count);
}

bool AllInRange(const std::ranges::range auto& indices, std::size_t count) {
    return std::ranges::all_of(indices, [count](auto index) { return InRange(index, count); });
}

/// True for an optional per-element array that is either left out or complete.
bool AbsentOrSized(const std::ranges::sized_range auto& array, std::size_t count) {
    return array.empty() || array.size() == count;
}

} // namespace tessil
