#include "host/commands/CloudStationCommands.h"

#include "core/JsonValueUtil.h"
#include "states/AvatarCloudStation.h"
#include "states/MedicalBeautyState.h"
#include "ui/WindowManager.h"

namespace SdkInvokes {

using namespace JsonValueUtil;
using SdkApp::AvatarCloudStation;
using SdkApp::MedicalBeautyState;

namespace {

std::shared_ptr<MedicalBeautyState> StateInFront() {
    return WindowManager::instance().forgroundMainWindowAs<MedicalBeautyState>();
}

/// A negative port comes out above the highest, which the channel refuses as it does one too high.
std::uint32_t PortOf(const Json& body) {
    return static_cast<std::uint32_t>(GetInt(body, "port"));
}

} // namespace

void CloudStationState_Start::HandleInvoke(const Json& body) {
    AvatarCloudStation::instance().Start(GetString(body, "user", std::nullopt), GetString(body, "passwd", std::nullopt),
                                         GetString(body, "host", std::nullopt), PortOf(body));
    Reply();
}

void CloudStationState_BroadcastShapeParams::HandleInvoke(const Json& body) {
    const auto state = StateInFront();
    if (!state)
        return;
    AvatarCloudStation::instance().Broadcast_ShapeParams(state->otherUserId(), GetBool(body, "isDiscrete"));
    Reply();
}

void CloudStationState_BroadcastPrimaryData::HandleInvoke(const Json& body) {
    const auto state = StateInFront();
    if (!state)
        return;
    AvatarCloudStation::instance().Broadcast_PrimaryData(state->otherUserId(), GetBool(body, "isDiscrete"));
    Reply();
}

void CloudStationState_ModifyOtherAvatar::HandleInvoke(const Json& body) {
    if (!StateInFront())
        return;
    // The link holds the callback, and the callback this command, until the request is decided.
    auto reply = [command = self(this)](int result) {
        command->_ResultBody["result"] = result;
        command->Reply();
    };
    AvatarCloudStation::instance().Req_SendMessage_ModifyOtherAvatar(
        GetString(body, "userId"), GetString(body, "avatarId"), !GetBool(body, "needRemoteAccept"), std::move(reply));
}

void CloudStationState_ExitOtherModifyMyAvatar::HandleInvoke(const Json& /*body*/) {
    if (!StateInFront())
        return;
    AvatarCloudStation::instance().Req_SendMessage_ExitOtherModifyMyAvatar();
    Reply();
}

void CloudStationState_ExitModifyOtherAvatar::HandleInvoke(const Json& /*body*/) {
    if (!StateInFront())
        return;
    AvatarCloudStation::instance().Req_SendMessage_ExitModifyOtherAvatar();
    Reply();
}

} // namespace SdkInvokes
