#pragma once

#include <exception>
#include <iostream>

namespace tools {

/// Runs a command-line tool's body and reports what it throws, under the tool's name, as the exit code `failure`.
template <typename Body>
int RunTool(const char* name, int failure, Body&& body) {
    try {
        return body();
    } catch (const std::exception& error) {
        std::cerr << name << ": " << error.what() << '\n';
        return failure;
    }
}

} // namespace tools
