/*
 * Passes each line to one process-wide sink, or prints it to standard error while none is set.
 * Exception formats the error being handled into one such line at error level.
 */
#include "engine/base/Log.h"

#include "engine/base/Error.h"

#include <cstdio>
#include <mutex>

namespace engine::Log {

namespace {

struct Output {
    // Recursive, because Write holds it while the sink runs: a sink that itself logs enters Write
    // again on the same thread without deadlocking.
    std::recursive_mutex mutex;
    Sink sink;
};

// Never destroyed: objects that die with the process may still log.
Output& output() {
    static Output& instance = *new Output;
    return instance;
}

} // namespace

void SetSink(Sink sink) {
    const std::scoped_lock lock(output().mutex);
    output().sink = std::move(sink);
}

void Write(Level level, std::string_view line) {
    static constexpr const char* kLabels[] = {"info", "warning", "error"};
    const std::scoped_lock lock(output().mutex);
    if (output().sink)
        output().sink(level, line);
    else
        std::fprintf(stderr, "[%s] %.*s\n", kLabels[static_cast<int>(level)], static_cast<int>(line.size()),
                     line.data());
}

void Exception(std::string_view where) {
    const ErrorReport report = Describe();
    Error("{} desc:{} stack:{}", where, report.message, report.stack);
}

} // namespace engine::Log
