#pragma once

#include "core/Types.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class AvatarEx;

namespace engine {
class Camera;
}

namespace AIO {
class Stream;
}

namespace SdkApp {

class MedicalBeautyState;

/// The co-editing link: two modules, each in its own host, edit one face together over tessil's peer channel
/// (docs/peer-channel.md). It asks for and gives up control of the other side's avatar, and sends the face-shape
/// table, the primary data and the placement of camera and avatar; what arrives acts on the face-shape state while it
/// is in front, and the host hears of control changes through OtherAvatarNotify.
///
/// Main thread only. It keeps the current peer and one pending control request, and never a state: it looks the state
/// up for every message. A module shutdown drops the pending request without a reply.
class AvatarCloudStation {
public:
    /// The messages; each is the type word, a reserved word 0 and a body (docs/host-protocol.md).
    enum class CloudMessageType : std::uint32_t {
        ModifyOtherAvatar_Req = 0,
        ModifyOtherAvatar_Resp = 1,
        ExitModifyOtherAvatar_Req = 2,
        ExitModifyOtherAvatar_Resp = 3,
        ExitOtherModifyMyAvatar_Req = 4,
        ExitOtherModifyMyAvatar_Resp = 5,
        BroadcastShapeParams_Req = 6,
        BroadcastShapeParams_Resp = 7,
        BroadcastPrimaryData_Req = 8,
        BroadcastPrimaryData_Resp = 9,
        BroadcastCameraAndAvatarXForm_Req = 10,
    };
    /// Gets 0 when the peer accepted and this side now controls its avatar, -1 when the request was dropped or refused.
    using ResultAction = std::function<void(int)>;

    static AvatarCloudStation& instance();

    /// Hands the login to the channel, which reports trouble later as notice 2. Absent texts reach it as null.
    void Start(const std::optional<std::string>& userId, const std::optional<std::string>& passwd,
               const std::optional<std::string>& host, std::uint32_t port);
    /// Drops the pending request without a reply; the channel itself ends with tessil's shutdown.
    void Shutdown();

    /// Sends the main avatar's face-shape table, or its primary data, to `otherUserId`; nothing without a document.
    void Broadcast_ShapeParams(const std::string& otherUserId, bool isDiscrete);
    void Broadcast_PrimaryData(const std::string& otherUserId, bool isDiscrete);
    /// Sends the avatar's and the camera's placement to the current peer.
    void Req_BroadcastMessage_CameraAndAvatarXForm(const Handle<AvatarEx>& avatar,
                                                   const Handle<engine::Camera>& camera);

    /// Replaces a pending request, which gets -1, and asks `otherUserId` for control. Forced, this side controls the
    /// peer at once; the result still waits for the answer.
    void Req_SendMessage_ModifyOtherAvatar(const std::string& otherUserId, const std::string& otherAvatarId,
                                           bool forceModifyState, ResultAction resultAction);
    /// This side stops editing the peer's avatar.
    void Req_SendMessage_ExitModifyOtherAvatar();
    /// This side ends the peer's editing of its own avatar.
    void Req_SendMessage_ExitOtherModifyMyAvatar();

    /// The user asked for control last; placements go to it. Not cleared when control ends.
    const std::string& peerId() const { return _PeerId; }
    void SetCurrentPeerId(std::string peerId) { _PeerId = std::move(peerId); }

    /// Reads and acts on one message from the channel. Bytes that cannot be read are logged once and change nothing.
    void ProcessCloudMessage(std::string_view peerName, AIO::Stream& dataStream);
    /// The peer's user id in a channel name: the part before the first "@", unless the name begins with it.
    static std::string CutPeerName(std::string_view peerName);

private:
    void CompletePending(int result);
    void OnControlAnswer(const std::string& peer, bool accepted);

    std::string _PeerId;
    ResultAction _ModifyOtherAvatarResultAction;
    std::string _ModifyOtherAvatarId;
    /// Whether the pending request took control in advance, which a refusal takes back.
    bool m_pendingForced = false;
};

} // namespace SdkApp
