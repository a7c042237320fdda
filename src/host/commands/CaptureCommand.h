#pragma once

#include "host/SdkInvokeBase.h"

namespace SdkInvokes {

/// Writes a photo of the main avatar to the files that the body names, a frame or two later. Never replies.
class System_CaptureScreen final : public SdkInvokeBase {
public:
    System_CaptureScreen() : SdkInvokeBase("System", "CaptureScreen", false) {}
    void HandleInvoke(const Json& body) override;
};

} // namespace SdkInvokes
