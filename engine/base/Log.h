#pragma once

#include <fmt/format.h>

#include <functional>
#include <string_view>
#include <utility>

/// The log. Any thread may write to it.
namespace engine::Log {

enum class Level { Info, Warning, Error };

using Sink = std::function<void(Level, std::string_view)>;

/// Sends the lines to `sink`; an empty one restores standard error.
void SetSink(Sink sink);
void Write(Level level, std::string_view line);

template <class... Args>
void Info(fmt::format_string<Args...> format, Args&&... args) {
    Write(Level::Info, fmt::format(format, std::forward<Args>(args)...));
}

template <class... Args>
void Warning(fmt::format_string<Args...> format, Args&&... args) {
    Write(Level::Warning, fmt::format(format, std::forward<Args>(args)...));
}

template <class... Args>
void Error(fmt::format_string<Args...> format, Args&&... args) {
    Write(Level::Error, fmt::format(format, std::forward<Args>(args)...));
}

/// Logs the error being handled as "<where> desc:<message> stack:<stack>".
void Exception(std::string_view where);

/// Runs `call` and logs whatever it throws.
template <class Call>
void Guard(std::string_view where, Call&& call) {
    try {
        std::forward<Call>(call)();
    } catch (...) {
        Exception(where);
    }
}

} // namespace engine::Log
