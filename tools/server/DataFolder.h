#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

/// The server's files. Each is named by components that come from a request and must be plain names; nothing outside
/// the root can be read, written or removed through it, not even through a link.
class DataFolder {
public:
    /// Throws when `root` is not a folder.
    explicit DataFolder(const std::filesystem::path& root);

    /// None when the file is missing or the names are not plain.
    std::optional<std::string> Read(const std::vector<std::string>& components) const;
    /// Replaces the file whole, through a temporary file beside it, so that a reader sees the old bytes or the new
    /// ones. False when the names are not plain or the file's folder does not exist. Throws when the file cannot be
    /// written.
    bool Write(const std::vector<std::string>& components, std::string_view bytes) const;
    /// Makes a folder whose parent exists, unless it is there. False when the names are not plain or it cannot be a
    /// folder.
    bool MakeFolder(const std::vector<std::string>& components) const;
    /// False when there is no such file to read. Throws when it cannot be removed.
    bool Remove(const std::vector<std::string>& components) const;
    /// The names of the files in a folder that Read would find, in order.
    std::vector<std::string> List(const std::vector<std::string>& folder) const;

private:
    /// Where the components lead, if that is inside the root.
    std::optional<std::filesystem::path> Resolve(const std::vector<std::string>& components) const;
    /// The same, only for a file that can be read.
    std::optional<std::filesystem::path> Find(const std::vector<std::string>& components) const;
    /// The entry that the components name, itself perhaps a link, in a folder inside the root.
    std::optional<std::filesystem::path> Entry(const std::vector<std::string>& components) const;

    std::filesystem::path m_root;
};

} // namespace server
