#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

/// The name of a shader parameter or keyword, as a small number. Making one costs a hash lookup, so keep the ids
/// of names that are put together at run time.
class PropertyId {
public:
    PropertyId(std::string_view name);
    PropertyId(const char* name) : PropertyId(std::string_view(name)) {}
    PropertyId(const std::string& name) : PropertyId(std::string_view(name)) {}

    std::uint32_t index() const { return m_index; }
    auto operator<=>(const PropertyId&) const = default; // NOLINT(modernize-use-nullptr): a false alarm

private:
    std::uint32_t m_index;
};

} // namespace engine
