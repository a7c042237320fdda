#pragma once

#include <cstdio>
#include <string>

namespace test {

/// What is written to standard error while it lives, which is where the module sends its log. Sanitizer reports still
/// go to the real standard error.
class ModuleLog {
public:
    ModuleLog();
    ModuleLog(const ModuleLog&) = delete;
    ~ModuleLog();

    /// All that has been written so far.
    std::string Text() const;

private:
    int m_standardError = -1;
    std::FILE* m_file = nullptr;
};

} // namespace test
