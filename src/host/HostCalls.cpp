/*
 * Builds the JSON bodies of the calls that carry data; the other calls send an empty object.
 */
#include "host/HostCalls.h"

#include <nlohmann/json.hpp>

namespace SdkInvokes {

Json LoadAvatarState_OnAvatarLoaded::BuildInvokeBody() const {
    return {{"resultCode", _ResultCode}};
}

Json CreateAvatarState_OnCreationFailed::BuildInvokeBody() const {
    // Goes out as its number, MeshWrong as 3.
    return {{"reason", static_cast<int>(_Reason)}};
}

Json CloudStationState_OtherAvatarNotify::BuildInvokeBody() const {
    return {{"resultCode", _EventCode}, {"formUserId", _PeerUserId}};
}

} // namespace SdkInvokes
