#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace server {

/// The server's files. Nothing outside the root can be read through it.
class DataFolder {
public:
    /// Throws when `root` is not a folder.
    explicit DataFolder(const std::filesystem::path& root);

    /// The file named by `components`, which come from a request; none when it is missing or they are not plain names.
    std::optional<std::string> Read(const std::vector<std::string>& components) const;

private:
    std::filesystem::path m_root;
};

} // namespace server
