#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

/// The bytes of an asset bundle; docs/assets.md gives the layout.
namespace engine::BundleFile {

struct Entry {
    std::string name;
    std::string typeName;
    nlohmann::ordered_json properties;
    std::span<const std::uint8_t> data;
};

std::vector<std::uint8_t> Encode(std::span<const Entry> entries);
/// The entries' data point into `file`. Throws for anything but a whole, undamaged bundle.
std::vector<Entry> Decode(std::span<const std::uint8_t> file);

} // namespace engine::BundleFile
