#pragma once

#include "host/SdkInvokeBase.h"

// The commands that end the module; docs/host-protocol.md has their bodies.
namespace SdkInvokes {

/// Tears the module down at once, and replies a frame later.
class System_Shutdown final : public SdkInvokeBase {
public:
    System_Shutdown() : SdkInvokeBase("System", "Shutdown", true) {}
    void HandleInvoke(const Json& body) override;
};

class System_Quit final : public SdkInvokeBase {
public:
    System_Quit() : SdkInvokeBase("System", "Quit", true) {}
    void HandleInvoke(const Json& body) override;
};

} // namespace SdkInvokes
