#pragma once

#include "corvanta/AvatarModule.h"
#include "tools/host/ConsoleBridge.h"
#include "tools/host/LineReader.h"

#include <chrono>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

/// Ends the host with a one-line reason and an exit code.
struct HostError : std::runtime_error {
    static constexpr int kFailed = 1;
    static constexpr int kBadInput = 2;

    HostError(int code, const std::string& reason) : std::runtime_error(reason), exitCode(code) {}
    int exitCode;
};

/// A frame's size in pixels.
struct FrameSize {
    int width = 0;
    int height = 0;
};

/// Where a script's touch, written in pixels of a frame of the size `written`, falls on a frame of the size `shown`:
/// on the same point of the scene, whose camera spans the frame's height with its field of view and is centred across
/// it.
std::pair<float, float> TouchOnFrame(float x, float y, FrameSize written, FrameSize shown);

/// Carries out the JSON lines of the host's input; docs/host.md lists them.
class Script {
public:
    /// Touches are written for a frame of the size `written`; `shown` tells the frame's size now, which a window's user
    /// or desktop may have changed.
    Script(LineReader& input, ConsoleBridge& bridge, corvanta::AvatarModule& module, FrameSize written,
           std::function<FrameSize()> shown)
        : m_input(input), m_bridge(bridge), m_module(module), m_written(written), m_shown(std::move(shown)) {}

    /// Runs lines until one needs frames to pass or none is there within `patience`. Call it before every frame.
    void Advance(std::chrono::milliseconds patience = {});

    /// Asked for an action that the script does not know; false when it does not know it either.
    void setExtraAction(std::function<bool(const Json&)> action) { m_extraAction = std::move(action); }

    bool finished() const { return !m_isDone && m_input.atEnd(); }
    bool countingFrames() const { return m_isDone && m_action == "frames"; }

private:
    void RunLine(std::string line);
    void Begin(const Json& line);
    void WaitFrames(int count);
    void WaitForOutput(const Json& pattern, double seconds, const Json& keep);
    /// Queues `envelope`, and again every `every` frames, until an output line matches `pattern`.
    void Poll(const Json& envelope, const Json& pattern, int every, double seconds);
    bool Complete();

    LineReader& m_input;
    ConsoleBridge& m_bridge;
    corvanta::AvatarModule& m_module;
    FrameSize m_written;
    std::function<FrameSize()> m_shown;

    int m_lineNumber = 0;
    std::string m_action;
    /// Set while an action runs; asked once before every frame.
    std::function<bool()> m_isDone;
    /// Values that waits kept from the lines that they matched, by name; `${name}` in a later line stands for one.
    std::map<std::string, std::string> m_kept;
    std::function<bool(const Json&)> m_extraAction;
};
