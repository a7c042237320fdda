#pragma once

#include "host/SdkInvokeBase.h"
#include "net/schema/ErrorCode.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace SdkApp {
class MedicalBeautyState;
}

// The commands of face-shape editing; docs/host-protocol.md has their bodies. Each acts on the editing state only while
// it is the main state in front; otherwise all but Enter and GetFaceShapeParams do nothing and send no reply.
namespace SdkInvokes {

/// A command of the editing state. Its reply goes at most once, and a body built from the state is {} once that state
/// is no longer in front.
class FaceShapeCommand : public SdkInvokeBase {
protected:
    explicit FaceShapeCommand(std::string_view methodName) : SdkInvokeBase("MedicalBeautyState", methodName, true) {}

    /// The state in front, which the reply will be about; none when another state is in front.
    std::shared_ptr<SdkApp::MedicalBeautyState> TakeState();
    /// The state taken, while it is still in front.
    std::shared_ptr<SdkApp::MedicalBeautyState> stateInFront() const;
    void ReplyOnce();

private:
    std::weak_ptr<SdkApp::MedicalBeautyState> m_state;
    bool m_replied = false;
};

/// Replies {} once the state is shown.
class MedicalBeautyState_Enter final : public FaceShapeCommand {
public:
    MedicalBeautyState_Enter() : FaceShapeCommand("Enter") {}
    void HandleInvoke(const Json& body) override;
};

/// Replies with the server's verdict and the login's last avatar id.
class AvatarServerCommand : public FaceShapeCommand {
public:
    Json BuildInvokeBody() const override;

protected:
    using FaceShapeCommand::FaceShapeCommand;
    /// The callback of the state's operation, which stores the code and replies.
    std::function<void(com::corvantad::qn::ErrorCode)> Replier();

    std::int32_t _ErrorCode = 0;
};

/// No reply when there is no main avatar to save.
class MedicalBeautyState_SaveToServer final : public AvatarServerCommand {
public:
    MedicalBeautyState_SaveToServer() : AvatarServerCommand("SaveToServer") {}
    void HandleInvoke(const Json& body) override;
};

class MedicalBeautyState_DeleteAvatar final : public AvatarServerCommand {
public:
    MedicalBeautyState_DeleteAvatar() : AvatarServerCommand("DeleteAvatar") {}
    void HandleInvoke(const Json& body) override;
};

/// A command about one parameter, whose reply carries its values and where its handles sit, read when it is sent.
class ParamCommand : public FaceShapeCommand {
public:
    /// The four kinds of reply, which differ in their keys.
    enum class Reply { EditMode, Set, Reset, Get };

    Json BuildInvokeBody() const override;

protected:
    ParamCommand(std::string_view methodName, Reply reply) : FaceShapeCommand(methodName), m_reply(reply) {}

    /// The state in front, after reading the kind, the id and a slider's pair.
    std::shared_ptr<SdkApp::MedicalBeautyState> TakeStateAndParam(const Json& body);
    void SetSlider(SdkApp::MedicalBeautyState& state, float value) const;

    std::int32_t _ParamKind = -1;
    std::int32_t _ParamID = 0;
    std::int32_t _PairedParamID = -1;

private:
    Reply m_reply;
};

/// Replies once the camera has arrived at the parameter's preset.
class MedicalBeautyState_EnterParamEditMode final : public ParamCommand {
public:
    MedicalBeautyState_EnterParamEditMode() : ParamCommand("EnterParamEditMode", Reply::EditMode) {}
    void HandleInvoke(const Json& body) override;
};

/// Replies at once, or for an eyebrow once it is on.
class MedicalBeautyState_SetFaceShapeParam final : public ParamCommand {
public:
    MedicalBeautyState_SetFaceShapeParam() : ParamCommand("SetFaceShapeParam", Reply::Set) {}
    void HandleInvoke(const Json& body) override;
};

/// An unknown kind resets the eyebrow.
class MedicalBeautyState_ResetFaceShapeParam final : public ParamCommand {
public:
    MedicalBeautyState_ResetFaceShapeParam() : ParamCommand("ResetFaceShapeParam", Reply::Reset) {}
    void HandleInvoke(const Json& body) override;
};

/// Replies also when the editing state is not in front, then with {}.
class MedicalBeautyState_GetFaceShapeParams final : public ParamCommand {
public:
    MedicalBeautyState_GetFaceShapeParams() : ParamCommand("GetFaceShapeParams", Reply::Get) {}
    void HandleInvoke(const Json& body) override;
};

/// Sends no reply for an empty group.
class MedicalBeautyState_ResetBlendShapeGroup final : public FaceShapeCommand {
public:
    MedicalBeautyState_ResetBlendShapeGroup() : FaceShapeCommand("ResetBlendShapeGroup") {}
    void HandleInvoke(const Json& body) override;
};

/// One call on the state, and the reply {} at once.
class StateOperationCommand : public FaceShapeCommand {
public:
    void HandleInvoke(const Json& body) final;

protected:
    using FaceShapeCommand::FaceShapeCommand;
    virtual void Run(SdkApp::MedicalBeautyState& state, const Json& body) = 0;
};

class MedicalBeautyState_SetEnableScopedRegionCameraController final : public StateOperationCommand {
public:
    MedicalBeautyState_SetEnableScopedRegionCameraController()
        : StateOperationCommand("SetEnableScopedRegionCameraController") {}
    void Run(SdkApp::MedicalBeautyState& state, const Json& body) override;
};

class MedicalBeautyState_StartCompareBlendShape final : public StateOperationCommand {
public:
    MedicalBeautyState_StartCompareBlendShape() : StateOperationCommand("StartCompareBlendShape") {}
    void Run(SdkApp::MedicalBeautyState& state, const Json& body) override;
};

class MedicalBeautyState_EndCompareBlendShape final : public StateOperationCommand {
public:
    MedicalBeautyState_EndCompareBlendShape() : StateOperationCommand("EndCompareBlendShape") {}
    void Run(SdkApp::MedicalBeautyState& state, const Json& body) override;
};

class MedicalBeautyState_StartCompareControlVertexShape final : public StateOperationCommand {
public:
    MedicalBeautyState_StartCompareControlVertexShape() : StateOperationCommand("StartCompareControlVertexShape") {}
    void Run(SdkApp::MedicalBeautyState& state, const Json& body) override;
};

class MedicalBeautyState_EndCompareControlVertexShape final : public StateOperationCommand {
public:
    MedicalBeautyState_EndCompareControlVertexShape() : StateOperationCommand("EndCompareControlVertexShape") {}
    void Run(SdkApp::MedicalBeautyState& state, const Json& body) override;
};

class MedicalBeautyState_StartCompareCurveLineWithBlendShape final : public StateOperationCommand {
public:
    MedicalBeautyState_StartCompareCurveLineWithBlendShape()
        : StateOperationCommand("StartCompareCurveLineWithBlendShape") {}
    void Run(SdkApp::MedicalBeautyState& state, const Json& body) override;
};

class MedicalBeautyState_EndCompareCurveLineWithBlendShape final : public StateOperationCommand {
public:
    MedicalBeautyState_EndCompareCurveLineWithBlendShape()
        : StateOperationCommand("EndCompareCurveLineWithBlendShape") {}
    void Run(SdkApp::MedicalBeautyState& state, const Json& body) override;
};

class MedicalBeautyState_StartCompareAll final : public StateOperationCommand {
public:
    MedicalBeautyState_StartCompareAll() : StateOperationCommand("StartCompareAll") {}
    void Run(SdkApp::MedicalBeautyState& state, const Json& body) override;
};

class MedicalBeautyState_EndCompareAll final : public StateOperationCommand {
public:
    MedicalBeautyState_EndCompareAll() : StateOperationCommand("EndCompareAll") {}
    void Run(SdkApp::MedicalBeautyState& state, const Json& body) override;
};

} // namespace SdkInvokes
