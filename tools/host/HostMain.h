#pragma once

#include "tools/host/ConsoleBridge.h"

namespace CLI {
class App;
}

/// What a host program adds to the reference host: options, script actions and work after each frame.
class HostExtension {
public:
    virtual ~HostExtension() = default;

    virtual void AddOptions(CLI::App& /*app*/) {}
    /// Runs after every frame of the module, before the script goes on.
    virtual void AfterFrame() {}
    /// Carries out a script line `{"do": ...}` that the reference host does not know; false when this does not either.
    virtual bool RunAction(const Json& /*line*/) { return false; }
};

/// The reference host's whole run: parses the command line, runs the module and the script, and returns the exit code.
int HostMain(int argc, char** argv, const char* programName, HostExtension& extension);
