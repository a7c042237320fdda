#pragma once

#include <cstddef>
#include <type_traits>

namespace tessil {

/// A value that is stored as its memory: a number, or a structure without padding whose fields are
/// all numbers of one width. `bool` is not, since few of its bit patterns are valid.
template <class T>
concept Plain =
    std::is_trivially_copyable_v<T> && !std::is_pointer_v<T> && !std::is_array_v<T> && !std::is_same_v<T, bool>;

/// The width of the numbers that a plain value consists of, which is the unit of byte swapping.
template <Plain T>
inline constexpr size_t kFieldSize = sizeof(T);
template <Plain T>
requires std::is_class_v<T>
inline constexpr size_t kFieldSize<T> = alignof(T);

} // namespace tessil
