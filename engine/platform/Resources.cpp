/*
 * Finds files in the package's resources folder and reads them whole. Both loaders share one
 * template, which asks FindFile for the path: a name without a match gives nullopt, while a file
 * that is found but cannot be read throws.
 */
#include "engine/platform/Resources.h"

#include "engine/base/Error.h"
#include "engine/platform/Application.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace engine::Resources {

namespace fs = std::filesystem;

namespace {

// Judges the name by its parts, without touching the disk: "a/../b" is refused although it leads
// back inside, while "a..b" passes.
bool StaysInside(const fs::path& name) {
    return !name.empty() && name.is_relative() && name.native().find('\0') == std::string::npos &&
           std::find(name.begin(), name.end(), "..") == name.end();
}

template <class Container>
std::optional<Container> Load(std::string_view name) {
    const std::optional<std::string> path = FindFile(name);
    if (!path)
        return std::nullopt;
    Container content(fs::file_size(*path), {});
    if (!std::ifstream(*path, std::ios::binary).read(reinterpret_cast<char*>(content.data()), std::ssize(content)))
        throw IOError("Cannot read " + *path);
    return content;
}

} // namespace

std::optional<std::string> FindFile(std::string_view name) {
    if (!StaysInside(name))
        return std::nullopt;
    const fs::path exact = fs::path(Application::dataPath()) / "resources" / name;
    std::error_code ignored;
    if (fs::is_regular_file(exact, ignored))
        return exact.string();

    // The first in name order, so that the choice does not depend on the file system.
    std::optional<std::string> found;
    // With the error code given, a missing folder yields an empty range instead of throwing.
    for (const fs::directory_entry& entry : fs::directory_iterator(exact.parent_path(), ignored)) {
        // Only the last extension is dropped: "a.b.json" answers to "a.b", not to "a".
        if (entry.path().stem() == exact.filename() && entry.is_regular_file(ignored) &&
            (!found || entry.path().string() < *found))
            found = entry.path().string();
    }
    return found;
}

std::optional<std::string> LoadText(std::string_view name) {
    return Load<std::string>(name);
}
std::optional<std::vector<std::uint8_t>> LoadBytes(std::string_view name) {
    return Load<std::vector<std::uint8_t>>(name);
}

} // namespace engine::Resources
