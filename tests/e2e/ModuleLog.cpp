/*
 * Redirects standard error at the descriptor into an unnamed temporary file for the object's
 * lifetime, while sanitizer reports keep going to the original target.
 */
#include "tests/e2e/ModuleLog.h"

#include <unistd.h>

#include <cstdint>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace test {

namespace {

void SendReportsTo([[maybe_unused]] int descriptor) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A report ends the process, which would leave it in a file that no one reads.
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(descriptor)));
#endif
}

} // namespace

ModuleLog::ModuleLog() : m_file(std::tmpfile()) {
    if (!m_file)
        throw std::runtime_error("no file for the log");
    std::fflush(stderr);
    m_standardError = dup(STDERR_FILENO);
    dup2(fileno(m_file), STDERR_FILENO);
    SendReportsTo(m_standardError);
}

ModuleLog::~ModuleLog() {
    std::fflush(stderr);
    dup2(m_standardError, STDERR_FILENO);
    // Reports leave the saved descriptor before it is closed.
    SendReportsTo(STDERR_FILENO);
    close(m_standardError);
    std::fclose(m_file);
}

std::string ModuleLog::Text() const {
    std::string text;
    char buffer[1 << 16];
    // Reading at an explicit offset leaves the file position alone; standard error's descriptor
    // shares it, and moving it would make later writes overwrite earlier text.
    for (ssize_t size; (size = pread(fileno(m_file), buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0;)
        text.append(buffer, static_cast<std::size_t>(size));
    return text;
}

} // namespace test
