#pragma once

#include "tests/support/EngineTest.h"

#include <fmt/format.h>

#include <cstdlib>

namespace test {

/// Runs stock protoc over `input`, with the schema that the tests find beside their executable.
inline std::string Protoc(const std::string& action, const std::string& input) {
    const TempFolder folder;
    const auto schema = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "schema";
    const std::string output = folder.path() / "output";
    const std::string command = fmt::format("protoc -I '{}' {} ECDef.proto < '{}' > '{}'", schema.string(), action,
                                            folder.Write("input", input), output);
    EXPECT_EQ(std::system(command.c_str()), 0);
    return ReadFile(output);
}

} // namespace test
