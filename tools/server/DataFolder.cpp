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
    m_root = fs::canonical(root);
}

std::optional<std::string> DataFolder::Read(const std::vector<std::string>& components) const {
    fs::path path = m_root;
    for (const std::string& component : components) {
        if (!IsPathComponent(component))
            return std::nullopt;
        path /= component;
    }
    // Plain names can still lead out through a link.
    std::error_code error;
    path = fs::canonical(path, error);
    if (error || std::ranges::mismatch(m_root, path).in1 != m_root.end() || !fs::is_regular_file(path))
        return std::nullopt;

    const std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return std::move(bytes).str();
}

} // namespace server
