#pragma once

#include "host/SdkInvokeBase.h"

// The commands that control the module as a whole, but for those that end it, which are the start-up's;
// docs/host-protocol.md has their bodies.
namespace SdkInvokes {

/// Only the first fetch of the server configuration uses the URL, so the host queues this before start-up.
class System_SetAppInfoURL final : public SdkInvokeBase {
public:
    System_SetAppInfoURL() : SdkInvokeBase("System", "SetAppInfoURL", false) {}
    void HandleInvoke(const Json& body) override;
};

/// Replies with the server configuration's values for the keys of its body.
class System_GetConfigValueInAppInfo final : public SdkInvokeBase {
public:
    System_GetConfigValueInAppInfo() : SdkInvokeBase("System", "GetConfigValueInAppInfo", false) {}
    void HandleInvoke(const Json& body) override;
    Json BuildInvokeBody() const override;

private:
    std::shared_ptr<const Json> m_values;
};

class System_Gamma final : public SdkInvokeBase {
public:
    System_Gamma() : SdkInvokeBase("System", "SetGamma", false) {}
    void HandleInvoke(const Json& body) override;
};

class System_DepressRender final : public SdkInvokeBase {
public:
    enum class RenderType { Resume, Stop, Freeze };

    System_DepressRender() : SdkInvokeBase("System", "DepressRender", false) {}
    void HandleInvoke(const Json& body) override;
};

} // namespace SdkInvokes
