#include "states/AvatarCloudStation.h"

#include "avatar/AvatarEx.h"
#include "document/AvatarData.h"
#include "document/entities/AvatarPrimaryDataEntity.h"
#include "document/entities/IDParameterTable.h"
#include "engine/base/Global.h"
#include "engine/graphics/Camera.h"
#include "engine/scene/Node.h"
#include "host/HostCalls.h"
#include "host/SdkClient.h"
#include "io/ABinaryReader.h"
#include "io/ABinaryWriter.h"
#include "io/Stream.h"
#include "states/MedicalBeautyState.h"
#include "tessil/api/peer.h"
#include "ui/WindowManager.h"
#include "wardrobe/ECAvatarManager.h"

#include <cmath>
#include <stdexcept>

namespace SdkApp {

namespace {

using Type = AvatarCloudStation::CloudMessageType;

/// Enough for every message of the link.
constexpr int kMessageCapacity = 4096;
/// Results of a control request.
constexpr int kGranted = 0;
constexpr int kDropped = -1;
/// The notices of OtherAvatarNotify, each the number of the message that caused it.
constexpr int kNoticeAsked = 0;
constexpr int kNoticeReleased = 2;
constexpr int kNoticeEnded = 4;
constexpr std::uint32_t kStatusNotConnected = 2;

/// A message whose bytes cannot be read, or that must not act; caught where the message arrived.
struct DroppedMessage : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::shared_ptr<MedicalBeautyState> StateInFront() {
    return WindowManager::instance().forgroundMainWindowAs<MedicalBeautyState>();
}

void Notify(const std::string& peer, int notice) {
    SdkClient::InvokePeer(std::make_shared<SdkInvokes::CloudStationState_OtherAvatarNotify>(peer, notice));
}

/// Writes one message into a fresh memory stream and sends it to `peer`. The channel refuses an empty peer, as a
/// broadcast without a joint edit names, with a log line.
template <class Body>
void SendMessage(const std::string& peer, Type type, Body&& body) {
    // The channel takes a C string, which would end at the NUL and name somebody else.
    if (peer.find('\0') != std::string::npos) {
        Log::Warning("AvatarCloudStation: a message to an id with a NUL was dropped");
        return;
    }
    const auto stream = MakeRef<AIO::Stream>(kMessageCapacity);
    {
        AIO::ABinaryWriter writer(*stream, true, AIO::ResourcePlatform::Any, true);
        writer.Write(static_cast<std::uint32_t>(type));
        writer.Write(std::int32_t{0});
        body(writer);
        writer.Close();
    }
    // The channel copies the bytes before it returns.
    ANet_CloudStation_SendP2PBinaryData(peer.c_str(), stream->natvieHandle());
    stream->Close();
}

void SendText(const std::string& peer, Type type, const std::string& text) {
    SendMessage(peer, type, [&](AIO::ABinaryWriter& writer) { writer.Write(text); });
}

/// Reads a body whole before anything acts on it: a short message reads zeros and marks the stream.
class BodyReader {
public:
    explicit BodyReader(AIO::Stream& stream) : m_stream(stream), m_reader(stream) {}
    ~BodyReader() {
        // The failure has been reported where it was caught; the reader's close would report it again.
        m_stream.Reset(true, false);
    }

    AIO::ABinaryReader& operator*() { return m_reader; }
    AIO::ABinaryReader* operator->() { return &m_reader; }
    /// Throws when a read ran past the end.
    void CheckWhole() const {
        if (m_stream.isReadBad())
            throw DroppedMessage("the message is shorter than its type says");
    }

private:
    AIO::Stream& m_stream;
    AIO::ABinaryReader m_reader;
};

bool Finite(const Vec3& value) {
    return std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z);
}
bool Finite(const Quat& value) {
    return std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z) && std::isfinite(value.w);
}

/// The state in front while `peer` is the one it shares the joint edit with; none otherwise.
std::shared_ptr<MedicalBeautyState> StateSharedWith(const std::string& peer) {
    auto state = StateInFront();
    return state && state->otherUserId() == peer ? state : nullptr;
}

/// The state that takes over what `peer` sends: in front, controlled, and by that peer.
std::shared_ptr<MedicalBeautyState> StateControlledBy(const std::string& peer) {
    auto state = StateSharedWith(peer);
    if (!state || !state->isControlledByOther())
        throw DroppedMessage("the sender does not control this side");
    return state;
}

void OnMessageArrived(const char* peerName, TessilHandle dataStream) {
    // The stream carries one reference for us, released with the wrapper also when the message fails.
    AIO::Stream stream(ABase::NativeRef::Adopt(dataStream), AIO::ReadWriteMode::Read);
    AvatarCloudStation::instance().ProcessCloudMessage(peerName ? peerName : "", stream);
    stream.Close();
}

void OnConnection(std::uint32_t /*eventId*/, std::uint32_t statusCode) {
    if (statusCode == kStatusNotConnected)
        Notify("", kNoticeReleased);
}

/// Null also for a text with a NUL, which the channel would cut short: it then refuses the start.
const char* TextOrNull(const std::optional<std::string>& text) {
    return text && text->find('\0') == std::string::npos ? text->c_str() : nullptr;
}

} // namespace

AvatarCloudStation& AvatarCloudStation::instance() {
    return engine::Global<AvatarCloudStation>();
}

std::string AvatarCloudStation::CutPeerName(std::string_view peerName) {
    const std::size_t at = peerName.find('@');
    return std::string(at != std::string_view::npos && at > 0 ? peerName.substr(0, at) : peerName);
}

void AvatarCloudStation::Start(const std::optional<std::string>& userId, const std::optional<std::string>& passwd,
                               const std::optional<std::string>& host, std::uint32_t port) {
    ANet_CloudStation_Start(TextOrNull(userId), TextOrNull(passwd), TextOrNull(host), port, OnMessageArrived,
                            OnConnection);
}

void AvatarCloudStation::Shutdown() {
    _ModifyOtherAvatarResultAction = nullptr;
    _ModifyOtherAvatarId.clear();
    m_pendingForced = false;
}

// Sending

void AvatarCloudStation::Broadcast_ShapeParams(const std::string& otherUserId, bool isDiscrete) {
    const Handle<AvatarEx> avatar = ECAvatarManager::mainAvatar();
    const Ref<AvatarData> document = avatar ? avatar->avatarData() : nullptr;
    if (!document || !document->primaryData())
        return;
    const Ref<ADE::IDParameterTable> table = document->primaryData()->faceShapeParamters();
    SendMessage(otherUserId, Type::BroadcastShapeParams_Req, [&](AIO::ABinaryWriter& writer) {
        writer.Write(isDiscrete);
        writer.Write(document->avatarId());
        writer.WriteNativeEmbededObject(table);
    });
}

void AvatarCloudStation::Broadcast_PrimaryData(const std::string& otherUserId, bool isDiscrete) {
    const Handle<AvatarEx> avatar = ECAvatarManager::mainAvatar();
    const Ref<AvatarData> document = avatar ? avatar->avatarData() : nullptr;
    if (!document || !document->primaryData())
        return;
    SendMessage(otherUserId, Type::BroadcastPrimaryData_Req, [&](AIO::ABinaryWriter& writer) {
        writer.Write(isDiscrete);
        writer.Write(document->avatarId());
        writer.WriteNativeEmbededObject(document->primaryData());
    });
}

void AvatarCloudStation::Req_BroadcastMessage_CameraAndAvatarXForm(const Handle<AvatarEx>& avatar,
                                                                   const Handle<engine::Camera>& camera) {
    if (!avatar || !camera)
        return;
    const Node& placed = *avatar->node();
    const Node& eye = *camera->node();
    SendMessage(_PeerId, Type::BroadcastCameraAndAvatarXForm_Req, [&](AIO::ABinaryWriter& writer) {
        writer.Write(avatar->avatarId());
        writer.Write(placed.localPosition());
        writer.Write(placed.localRotation());
        writer.Write(placed.localScale());
        // In the scene: the clip player moves a rig above the camera, which the camera's own placement leaves out.
        writer.Write(eye.position());
        writer.Write(eye.rotation());
        writer.Write(camera->fieldOfView());
        writer.Write(camera->nearClipPlane());
        writer.Write(camera->farClipPlane());
    });
}

void AvatarCloudStation::Req_SendMessage_ModifyOtherAvatar(const std::string& otherUserId,
                                                           const std::string& otherAvatarId, bool forceModifyState,
                                                           ResultAction resultAction) {
    CompletePending(kDropped);
    _ModifyOtherAvatarResultAction = std::move(resultAction);
    _ModifyOtherAvatarId = otherUserId;
    // Only control that was taken in advance is given back by a refusal.
    m_pendingForced = false;
    SetCurrentPeerId(otherUserId);
    SendText(_PeerId, Type::ModifyOtherAvatar_Req, otherAvatarId);
    if (!forceModifyState)
        return;
    if (const auto state = StateInFront()) {
        state->SetControllingOther(otherUserId);
        m_pendingForced = true;
    } else {
        Log::Error("Req_SendMessage_ModifyOtherAvatar need MedicalBeautyState ready.");
    }
}

void AvatarCloudStation::Req_SendMessage_ExitModifyOtherAvatar() {
    const auto state = StateInFront();
    if (!state || state->otherUserId().empty())
        return;
    const std::string peer = state->otherUserId();
    state->SetControllingOther("");
    SendText(peer, Type::ExitModifyOtherAvatar_Req, "");
}

void AvatarCloudStation::Req_SendMessage_ExitOtherModifyMyAvatar() {
    const auto state = StateInFront();
    const Handle<AvatarEx> avatar = state ? state->avatarEx() : nullptr;
    if (!avatar || avatar->avatarId().empty() || state->otherUserId().empty())
        return;
    const std::string peer = state->otherUserId();
    state->SetControlledByOther("");
    SendText(peer, Type::ExitOtherModifyMyAvatar_Req, avatar->avatarId());
}

void AvatarCloudStation::CompletePending(int result) {
    // Forgotten before it runs, so that a callback that asks again starts a request of its own.
    ResultAction action = std::exchange(_ModifyOtherAvatarResultAction, nullptr);
    _ModifyOtherAvatarId.clear();
    m_pendingForced = false;
    if (action)
        action(result);
}

// Receiving

void AvatarCloudStation::ProcessCloudMessage(std::string_view peerName, AIO::Stream& dataStream) {
    const std::string peer = CutPeerName(peerName);
    std::uint32_t type = ~0u;
    try {
        BodyReader reader(dataStream);
        type = reader->ReadUInt32();
        reader->ReadUInt32();
        reader.CheckWhole();
        switch (static_cast<Type>(type)) {
        case Type::ModifyOtherAvatar_Req: {
            reader->ReadString();
            reader.CheckWhole();
            Notify(peer, kNoticeAsked);
            // The host has been told and may yet end the joint edit; the request is granted without its consent.
            const auto state = StateInFront();
            const Handle<AvatarEx> avatar = state ? state->avatarEx() : nullptr;
            if (avatar) {
                state->SetControlledByOther(peer);
                SendMessage(peer, Type::ModifyOtherAvatar_Resp, [&](AIO::ABinaryWriter& writer) {
                    writer.Write(avatar->avatarId());
                    writer.Write(std::uint8_t{1});
                });
            } else {
                SendMessage(peer, Type::ModifyOtherAvatar_Resp, [&](AIO::ABinaryWriter& writer) {
                    writer.Write(std::string_view());
                    writer.Write(std::uint8_t{0});
                });
            }
            break;
        }
        case Type::ModifyOtherAvatar_Resp: {
            reader->ReadString();
            const bool accepted = reader->ReadByte() != 0;
            reader.CheckWhole();
            OnControlAnswer(peer, accepted);
            break;
        }
        case Type::ExitModifyOtherAvatar_Req: {
            reader->ReadString();
            reader.CheckWhole();
            Notify(peer, kNoticeReleased);
            // Only the peer of the joint edit ends it; anybody's exit is still answered.
            if (const auto state = StateSharedWith(peer))
                state->SetControlledByOther("");
            SendText(peer, Type::ExitModifyOtherAvatar_Resp, "");
            break;
        }
        case Type::ExitOtherModifyMyAvatar_Req: {
            reader->ReadString();
            reader.CheckWhole();
            SendText(peer, Type::ExitOtherModifyMyAvatar_Resp, "");
            Notify(peer, kNoticeEnded);
            if (const auto state = StateSharedWith(peer))
                state->SetControllingOther("");
            break;
        }
        case Type::BroadcastShapeParams_Req: {
            const bool isDiscrete = reader->ReadByte() != 0;
            reader->ReadString();
            // Released here unless the state takes its own reference.
            const Ref<ADE::IDParameterTable> table = reader->ReadNativeEmbededObject<ADE::IDParameterTable>();
            reader.CheckWhole();
            if (!table)
                throw DroppedMessage("the face-shape message holds no table");
            StateControlledBy(peer)->SyncFaceShapeWithPeer(table, isDiscrete);
            break;
        }
        case Type::BroadcastPrimaryData_Req: {
            const bool isDiscrete = reader->ReadByte() != 0;
            reader->ReadString();
            const Ref<ADE::AvatarPrimaryDataEntity> data =
                reader->ReadNativeEmbededObject<ADE::AvatarPrimaryDataEntity>();
            reader.CheckWhole();
            if (!data)
                throw DroppedMessage("the primary-data message holds no data");
            StateControlledBy(peer)->SyncPrimaryDataWithPeer(*data, isDiscrete);
            break;
        }
        case Type::BroadcastCameraAndAvatarXForm_Req: {
            reader->ReadString();
            const Vec3 avatarPosition = reader->ReadVector3();
            const Quat avatarRotation = reader->ReadQuaternion();
            const Vec3 avatarScale = reader->ReadVector3();
            const Vec3 cameraPosition = reader->ReadVector3();
            const Quat cameraRotation = reader->ReadQuaternion();
            // One after the other: the arguments of a call may be read in any order.
            const float fieldOfView = reader->ReadSingle();
            const float nearClipPlane = reader->ReadSingle();
            const float farClipPlane = reader->ReadSingle();
            const Vec3 lens(fieldOfView, nearClipPlane, farClipPlane);
            reader.CheckWhole();
            // Every later glide starts from the placement reached, so one bad number would stay for good.
            if (!Finite(avatarPosition) || !Finite(avatarRotation) || !Finite(avatarScale) || !Finite(cameraPosition) ||
                !Finite(cameraRotation) || !Finite(lens))
                throw DroppedMessage("the placement holds a number that is not finite");
            const auto state = StateControlledBy(peer);
            state->SyncAvatarXFormWithPeer(avatarPosition, avatarRotation, avatarScale);
            state->SyncCameraXFormWithPeer(cameraPosition, cameraRotation, lens.x, lens.y, lens.z);
            break;
        }
        default:
            // The answers need no handling; any other type is of no protocol that this side speaks.
            if (type > static_cast<std::uint32_t>(Type::BroadcastCameraAndAvatarXForm_Req))
                throw DroppedMessage("the type is unknown");
            break;
        }
    } catch (const DroppedMessage& dropped) {
        Log::Warning("AvatarCloudStation: a message of type {} from '{}' was dropped: {}", type, peer, dropped.what());
    } catch (...) {
        // No error may leave the channel's callback: one bad message must not end the application.
        Log::Exception("AvatarCloudStation.ProcessCloudMessage");
    }
}

void AvatarCloudStation::OnControlAnswer(const std::string& peer, bool accepted) {
    if (!_ModifyOtherAvatarResultAction || peer != _ModifyOtherAvatarId)
        throw DroppedMessage("nobody asked that peer for control");
    const auto state = StateInFront();
    if (!state) {
        Log::Error("Resp_ProcessMessage_ModifyOtherAvatar responsed but MedicalBeautyState exited.");
        CompletePending(kDropped);
        return;
    }
    if (accepted) {
        state->SetControllingOther(peer);
        CompletePending(kGranted);
        return;
    }
    // A refused request that took control in advance gives it back, unless the state has moved on to another peer.
    if (m_pendingForced && state->otherUserId() == peer)
        state->SetControllingOther("");
    CompletePending(kDropped);
}

} // namespace SdkApp
