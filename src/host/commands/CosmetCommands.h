#pragma once

#include "host/SdkInvokeBase.h"

#include <cstdint>
#include <functional>

// The commands of the cosmetics state's skin and hair panels; docs/host-protocol.md has their bodies. Each acts only
// while the cosmetics state is the main state in front, and only on panel 0 (skin) or 1 (hair); otherwise it does
// nothing and sends no reply, but for EnterSubState, which fails.
namespace SdkInvokes {

/// Replies {"result": what the panel reported}, once, whenever the panel reports; that may be after the panel or the
/// state has closed.
class PanelReportCommand : public SdkInvokeBase {
public:
    Json BuildInvokeBody() const override;

protected:
    using SdkInvokeBase::SdkInvokeBase;

    /// The panel's callback, which keeps this command until it has replied.
    std::function<void(int)> Replier();

    std::int32_t _Result = -1;

private:
    bool m_replied = false;
};

/// Fails with "CosmetWindow not shown." when the cosmetics state is not in front. Entering the active panel again gets
/// no reply.
class CosmetState_EnterSubState final : public PanelReportCommand {
public:
    CosmetState_EnterSubState() : PanelReportCommand("CosmetState", "EnterSubState", true) {}
    void HandleInvoke(const Json& body) override;
};

/// Never replies.
class CosmetState_ExitSubState final : public SdkInvokeBase {
public:
    CosmetState_ExitSubState() : SdkInvokeBase("CosmetState", "ExitSubState", true) {}
    void HandleInvoke(const Json& body) override;
};

/// Replies 0 once the product is worn, -1 when it is not. The skin panel takes nothing on and never replies.
class CosmetSubState_TakeOn final : public PanelReportCommand {
public:
    CosmetSubState_TakeOn() : PanelReportCommand("CosmetSubState", "TakeOn", true) {}
    void HandleInvoke(const Json& body) override;
};

/// Never replies. Values within 0.002 of the last ones change nothing.
class SkinState_SetSkinParams final : public SdkInvokeBase {
public:
    SkinState_SetSkinParams() : SdkInvokeBase("SkinState", "SetSkinParams", false) {}
    void HandleInvoke(const Json& body) override;
};

/// Never replies.
class HairState_SetHairBrightness final : public SdkInvokeBase {
public:
    HairState_SetHairBrightness() : SdkInvokeBase("HairState", "SetHairBrightness", true) {}
    void HandleInvoke(const Json& body) override;
};

/// Never replies. An unknown colour key changes nothing.
class HairState_SetHairColor final : public SdkInvokeBase {
public:
    HairState_SetHairColor() : SdkInvokeBase("HairState", "SetHairColor", true) {}
    void HandleInvoke(const Json& body) override;
};

} // namespace SdkInvokes
