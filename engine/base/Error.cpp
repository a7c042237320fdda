/*
 * Records raw call addresses when an Error is made and turns them into text only on request.
 * Describe reduces an exception of any type to a message and, for an Error, its stack.
 */
#include "engine/base/Error.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <fmt/format.h>

#include <filesystem>

namespace engine {

Error::Error(const std::string& message) : std::runtime_error(message) {
    m_frameCount = backtrace(m_frames.data(), static_cast<int>(m_frames.size()));
}

std::string Error::stackTrace() const {
    // Symbols are hidden, so a frame is given as addr2line takes it: the binary and an offset.
    std::string trace;
    // Frame 0 is the Error constructor itself.
    for (int i = 1; i < m_frameCount; ++i) {
        Dl_info info{};
        if (!dladdr(m_frames[i], &info))
            continue;
        // An address of 0x7f0000001234 in a binary loaded at 0x7f0000000000 gives +0x1234.
        trace += fmt::format("{}{}+{:#x}", trace.empty() ? "" : " ",
                             std::filesystem::path(info.dli_fname).filename().string(),
                             static_cast<char*>(m_frames[i]) - static_cast<char*>(info.dli_fbase));
    }
    return trace;
}

ErrorReport Describe(const std::exception_ptr& error) {
    if (!error)
        return {};
    try {
        // Error must be caught before std::exception, its base, or the stack would be lost.
        std::rethrow_exception(error);
    } catch (const Error& known) {
        return {known.what(), known.stackTrace()};
    } catch (const std::exception& standard) {
        return {standard.what(), {}};
    } catch (...) {
        return {"unknown error", {}};
    }
}

} // namespace engine
