#pragma once

#include <filesystem>

/// The sample that the target "sample" builds beside this build's programs.
inline std::filesystem::path SampleFolder() {
    return std::filesystem::canonical("/proc/self/exe").parent_path() / "../../sample";
}
