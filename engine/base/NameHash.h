#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

/// The hash by which bones, states and blend shapes are stored: the CRC-32 of the UTF-8 name, read as signed.
std::int32_t NameHash(std::string_view name);

} // namespace engine
