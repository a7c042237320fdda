#pragma once

#include "host/SdkInvokeBase.h"

#include <memory>
#include <string_view>

/// Dispatches the host's commands and sends replies, calls and notifications. Main thread only.
namespace SdkApp::SdkClient {

/// Switches that the host sets and the states read.
struct Capabilites {
    bool enableSkinPreviewByTime = false;
    bool isShowAvatarViewport = false;
};

Capabilites& caps();

using CommandFactory = std::shared_ptr<SdkInvokes::SdkInvokeBase> (*)();

/// Enters a command class under its type and method. Throws when they are taken.
void RegisterSDKInvoke(CommandFactory factory);

template <class Command>
void RegisterSDKInvoke() {
    RegisterSDKInvoke([]() -> std::shared_ptr<SdkInvokes::SdkInvokeBase> { return std::make_shared<Command>(); });
}

/// Runs one envelope: a command, or the answer to a call. Throws FormatError for a malformed one.
void HandleSdkInvoke(std::string_view text);

/// Sends a command's reply, or a new call under the next negative id.
void InvokePeer(const std::shared_ptr<SdkInvokes::SdkInvokeBase>& invoke);

void AttachContext();
void On3DInitialized();
void DetachContext();
void OnApplicationFocus(bool hasFocus);
void OnApplicationPause(bool paused);
void* GetCurrentActivity();

} // namespace SdkApp::SdkClient
