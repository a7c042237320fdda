#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The files under the package's "resources/" folder, by name. A name may leave out its file's extension:
/// "Config/heelConfig" finds "Config/heelConfig.json". A name that leads out of the folder finds nothing.
/// Any thread may load.
namespace engine::Resources {

std::optional<std::string> FindFile(std::string_view name);
std::optional<std::string> LoadText(std::string_view name);
std::optional<std::vector<std::uint8_t>> LoadBytes(std::string_view name);

} // namespace engine::Resources
