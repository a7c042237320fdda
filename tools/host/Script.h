#pragma once

#include "corvanta/AvatarModule.h"
#include "tools/host/ConsoleBridge.h"
#include "tools/host/LineReader.h"

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

/// Ends the host with a one-line reason and an exit code.
struct HostError : std::runtime_error {
    static constexpr int kFailed = 1;
    static constexpr int kBadInput = 2;

    HostError(int code, const std::string& reason) : std::runtime_error(reason), exitCode(code) {}
    int exitCode;
};

/// Carries out the JSON lines of the host's input; docs/host.md lists them.
class Script {
public:
    Script(LineReader& input, ConsoleBridge& bridge, corvanta::AvatarModule& module)
        : m_input(input), m_bridge(bridge), m_module(module) {}

    /// Runs lines until one needs frames to pass or none is there within `patience`. Call it before every frame.
    void Advance(std::chrono::milliseconds patience = {});

    bool finished() const { return !m_isDone && m_input.atEnd(); }
    bool countingFrames() const { return m_isDone && m_action == "frames"; }

private:
    void RunLine(const std::string& line);
    void Begin(const Json& line);
    void WaitFrames(int count);
    void WaitForOutput(const Json& pattern, double seconds);
    bool Complete();

    LineReader& m_input;
    ConsoleBridge& m_bridge;
    corvanta::AvatarModule& m_module;

    int m_lineNumber = 0;
    std::string m_action;
    /// Set while an action runs; asked once before every frame.
    std::function<bool()> m_isDone;
};
