/*
 * Maps lists of names onto files below one canonical root, and reads, replaces, removes and lists
 * them. Reading follows links and checks where they end, while writing and removing resolve only
 * the parent folder and act on the last name as it stands. The object keeps nothing but the root
 * and takes no lock, so a caller that reads and then writes must do its own locking.
 */
#include "tools/server/DataFolder.h"

#include "core/OutsideInput.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace server {

namespace fs = std::filesystem;

DataFolder::DataFolder(const fs::path& root) {
    if (!fs::is_directory(root))
        throw std::runtime_error(root.string() + " is not a folder");
    // Resolve compares canonical paths with this one, so a root given through a link must be
    // resolved here or nothing would match it.
    m_root = fs::canonical(root);
}

std::optional<fs::path> DataFolder::Resolve(const std::vector<std::string>& components) const {
    fs::path path = m_root;
    for (const std::string& component : components) {
        if (!IsPathComponent(component))
            return std::nullopt;
        path /= component;
    }
    // Plain names can still lead out through a link.
    std::error_code error;
    // This fails for a path that does not exist, which is why Write goes through Entry instead.
    path = fs::canonical(path, error);
    // Compares name by name: /srv/database shares the text of /srv/data but differs at its last
    // name, so it is outside.
    if (error || std::ranges::mismatch(m_root, path).in1 != m_root.end())
        return std::nullopt;
    return path;
}

std::optional<fs::path> DataFolder::Find(const std::vector<std::string>& components) const {
    auto path = Resolve(components);
    if (!path || !fs::is_regular_file(*path))
        return std::nullopt;
    return path;
}

std::optional<std::string> DataFolder::Read(const std::vector<std::string>& components) const {
    const auto path = Find(components);
    if (!path)
        return std::nullopt;
    const std::ifstream file(*path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    // An empty file gives an empty string, not none.
    return std::move(bytes).str();
}

std::optional<fs::path> DataFolder::Entry(const std::vector<std::string>& components) const {
    // Guards back() and end() - 1 below against an empty list.
    if (components.empty() || !IsPathComponent(components.back()))
        return std::nullopt;
    const auto folder = Resolve({components.begin(), components.end() - 1});
    if (!folder || !fs::is_directory(*folder))
        return std::nullopt;
    return *folder / components.back();
}

bool DataFolder::Write(const std::vector<std::string>& components, std::string_view bytes) const {
    const auto target = Entry(components);
    if (!target)
        return false;
    fs::path temporary = *target;
    // For a.pb this is .a.pb.writing, in the same folder so that the rename stays within one file
    // system.
    temporary.replace_filename("." + components.back() + ".writing");
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    // Closing flushes, so only now does the stream's state cover opening, writing and flushing.
    if (!file) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw std::runtime_error(target->string() + " cannot be written");
    }
    // A link of that name is replaced, not what it points to.
    fs::rename(temporary, *target);
    return true;
}

bool DataFolder::MakeFolder(const std::vector<std::string>& components) const {
    if (const auto folder = Resolve(components); folder && fs::is_directory(*folder))
        return true;
    const auto entry = Entry(components);
    std::error_code error;
    return entry && fs::create_directory(*entry, error);
}

bool DataFolder::Remove(const std::vector<std::string>& components) const {
    const auto entry = Entry(components);
    // Find keeps folders, and links that lead out of the root, from being removed.
    if (!entry || !Find(components))
        return false;
    // The entry itself, which may be a link.
    fs::remove(*entry);
    return true;
}

std::vector<std::string> DataFolder::List(const std::vector<std::string>& folder) const {
    std::vector<std::string> names;
    const auto path = Resolve(folder);
    if (!path || !fs::is_directory(*path))
        return names;
    for (const fs::directory_entry& entry : fs::directory_iterator(*path)) {
        std::vector<std::string> components = folder;
        components.push_back(entry.path().filename().string());
        if (Find(components))
            names.push_back(components.back());
    }
    // The directory iterator promises no order.
    std::ranges::sort(names);
    return names;
}

} // namespace server
