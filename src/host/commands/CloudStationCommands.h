#pragma once

#include "host/SdkInvokeBase.h"

#include <nlohmann/json.hpp>

// The commands of co-editing, of type "CloudStationState"; docs/host-protocol.md has their bodies. All but Start act
// only while the face-shape state is the main state in front; otherwise they do nothing and send no reply.
namespace SdkInvokes {

/// Hands the login to the peer channel and replies {} at once; trouble comes later as notice 2.
class CloudStationState_Start final : public SdkInvokeBase {
public:
    CloudStationState_Start() : SdkInvokeBase("CloudStationState", "Start", true) {}
    void HandleInvoke(const Json& body) override;
};

/// Sends the main avatar's face-shape table to the state's peer.
class CloudStationState_BroadcastShapeParams final : public SdkInvokeBase {
public:
    CloudStationState_BroadcastShapeParams() : SdkInvokeBase("CloudStationState", "BroadcastShapeParams", true) {}
    void HandleInvoke(const Json& body) override;
};

/// Sends the main avatar's primary data to the state's peer.
class CloudStationState_BroadcastPrimaryData final : public SdkInvokeBase {
public:
    CloudStationState_BroadcastPrimaryData() : SdkInvokeBase("CloudStationState", "BroadcastPrimaryData", true) {}
    void HandleInvoke(const Json& body) override;
};

/// Asks a peer for control of its avatar. Replies {"result": 0} once the peer has accepted, {"result": -1} when it
/// refused or a later request replaced this one; a peer that never answers leaves it without a reply.
class CloudStationState_ModifyOtherAvatar final : public SdkInvokeBase {
public:
    CloudStationState_ModifyOtherAvatar() : SdkInvokeBase("CloudStationState", "ModifyOtherAvatar", true) {}
    void HandleInvoke(const Json& body) override;
    Json BuildInvokeBody() const override { return _ResultBody; }

private:
    Json _ResultBody = Json::object();
};

/// Method "ExitModifyOtherAvatar": ends the peer's editing of this user's avatar.
class CloudStationState_ExitOtherModifyMyAvatar final : public SdkInvokeBase {
public:
    CloudStationState_ExitOtherModifyMyAvatar() : SdkInvokeBase("CloudStationState", "ExitModifyOtherAvatar", true) {}
    void HandleInvoke(const Json& body) override;
};

/// Method "ExitModifyOtherAvatarReq": ends this user's editing of the peer's avatar.
class CloudStationState_ExitModifyOtherAvatar final : public SdkInvokeBase {
public:
    CloudStationState_ExitModifyOtherAvatar() : SdkInvokeBase("CloudStationState", "ExitModifyOtherAvatarReq", true) {}
    void HandleInvoke(const Json& body) override;
};

} // namespace SdkInvokes
