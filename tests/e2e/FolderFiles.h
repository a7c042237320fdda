#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace test {

/// The bytes of every file below a folder, by relative path.
using Files = std::map<std::string, std::string>;

Files FilesIn(const std::filesystem::path& folder);

/// The paths that are missing, extra or changed in `found`, each with the word that says which.
std::vector<std::string> Differences(const Files& found, const Files& expected);

} // namespace test
