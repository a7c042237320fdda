/*
 * Reads a folder tree into a map from relative path to bytes and compares two such maps, so that
 * tests can name each file that differs.
 */
#include "tests/e2e/FolderFiles.h"

#include "tests/support/EngineTest.h"

namespace test {

Files FilesIn(const std::filesystem::path& folder) {
    Files files;
    for (const std::filesystem::directory_entry& file : std::filesystem::recursive_directory_iterator(folder)) {
        // Directories get no entry, so two trees that differ only in an empty folder compare
        // equal.
        if (!file.is_directory())
            files[file.path().lexically_relative(folder)] = ReadFile(file.path());
    }
    return files;
}

std::vector<std::string> Differences(const Files& found, const Files& expected) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : expected) {
        if (!found.contains(name))
            names.push_back("missing " + name);
        else if (found.at(name) != bytes)
            names.push_back("changed " + name);
    }
    for (const auto& [name, bytes] : found) {
        if (!expected.contains(name))
            names.push_back("extra " + name);
    }
    return names;
}

} // namespace test
