#pragma once

#include "host/SdkClient.h"

#include <string>

// What the module tells the host of its own accord, boxes apart. It never waits for an answer before it goes on.
namespace SdkInvokes {

template <class Call, class... Args>
void CallHost(Args&&... args) {
    SdkApp::SdkClient::InvokePeer(std::make_shared<Call>(std::forward<Args>(args)...));
}

class SceneLoadingState_OnSceneLoaded final : public SdkInvokeBase {
public:
    SceneLoadingState_OnSceneLoaded() : SdkInvokeBase("SceneLoadingState", "OnSceneLoaded", false) {}
};

class LoadAvatarState_OnAvatarLoaded final : public SdkInvokeBase {
public:
    /// 0 when the avatar is shown or there was none to load, otherwise -1.
    explicit LoadAvatarState_OnAvatarLoaded(int resultCode)
        : SdkInvokeBase("LoadAvatarState", "OnAvatarLoaded", false), _ResultCode(resultCode) {}

    Json BuildInvokeBody() const override;

private:
    int _ResultCode;
};

class CreateAvatarState_OnAvatarCreated final : public SdkInvokeBase {
public:
    CreateAvatarState_OnAvatarCreated() : SdkInvokeBase("CreateAvatarState", "OnAvatarCreated", false) {}
};

class CreateAvatarState_OnCreationFailed final : public SdkInvokeBase {
public:
    enum class FailReason { Unknown, FrontImageWrong, SideImageWrong, MeshWrong, NetWrong };

    explicit CreateAvatarState_OnCreationFailed(FailReason reason)
        : SdkInvokeBase("CreateAvatarState", "OnCreationFailed", false), _Reason(reason) {}

    Json BuildInvokeBody() const override;

private:
    FailReason _Reason;
};

class User_OnTokenExpired final : public SdkInvokeBase {
public:
    User_OnTokenExpired() : SdkInvokeBase("User", "OnTokenExpired", false) {}
};

/// Something happened on the co-editing link. The host's answer only takes the call off the waiting table.
class CloudStationState_OtherAvatarNotify final : public SdkInvokeBase {
public:
    /// `eventCode` is the number of the peer message that caused the notice.
    CloudStationState_OtherAvatarNotify(std::string peerUserId, int eventCode)
        : SdkInvokeBase("CloudStationState", "OtherAvatarNotify", true), _PeerUserId(std::move(peerUserId)),
          _EventCode(eventCode) {}

    Json BuildInvokeBody() const override;

private:
    std::string _PeerUserId;
    int _EventCode;
};

} // namespace SdkInvokes
