#include "host/commands/MedicalBeautyCommands.h"

#include "core/JsonValueUtil.h"
#include "core/Types.h"
#include "document/entities/IDParameterTable.h"
#include "shaping/AvatarFaceShape.h"
#include "states/MedicalBeautyState.h"
#include "ui/WindowManager.h"
#include "wardrobe/ECUser.h"

#include <nlohmann/json.hpp>

#include <array>
#include <vector>

namespace SdkInvokes {

using namespace JsonValueUtil;
using SdkApp::MedicalBeautyState;
using ParamKind = MedicalBeautyState::ParamKind;
using BlendShapeParam = MedicalBeautyState::BlendShapeParam;
using HairLineParam = MedicalBeautyState::HairLineParam;
namespace FaceShape = AModules::AvatarFaceShape;

namespace {

/// What a reply may carry; the meaning of "val" depends on the kind.
enum class Key { Val, ScreenPosition, ScreenPositions, CvDistances, ScreenDim, ViewDistance, HairLines, Eyebrow };

using Keys = std::vector<Key>;
/// Per kind, the keys of the four replies in their order: edit mode, set, reset, get.
using KindReplies = std::array<Keys, 4>;

const KindReplies& RepliesOf(ParamKind kind) {
    using enum Key;
    static const auto& kTable = *new std::array<KindReplies, 8>{{
        // 0: a blend-shape slot.
        {{{Val, ScreenPosition, ScreenDim, ViewDistance},
          {Val, ScreenPosition, ScreenDim},
          {Val, ScreenPosition, ScreenDim},
          {}}},
        // 1: a control-vertex region.
        {{{Val, ScreenPositions, CvDistances, ScreenDim, ViewDistance},
          {Val, ScreenPositions, ScreenDim},
          {Val, ScreenPositions, ScreenDim},
          {Val}}},
        // 2 and every kind without a row: the preview.
        {{{ScreenDim, ViewDistance}, {ScreenDim}, {ScreenDim}, {}}},
        // 3: the eyelid.
        {{{ScreenDim, ViewDistance}, {Val, ScreenDim}, {ScreenDim}, {Val}}},
        // 4: a hairline value.
        {{{Val, ScreenPosition, ScreenDim, ViewDistance},
          {Val, ScreenPosition, ScreenDim},
          {Val, ScreenPosition, ScreenDim},
          {HairLines}}},
        // 5: the eyebrow.
        {{{ScreenDim, ViewDistance}, {ScreenDim}, {ScreenDim}, {Eyebrow}}},
        // 6: the skin preview by time.
        {{{ScreenDim, ViewDistance}, {ScreenDim}, {ScreenDim}, {Val}}},
        // 7: a curve line.
        {{{Val, ScreenPositions, CvDistances, ScreenDim, ViewDistance},
          {Val, ScreenPositions, ScreenDim},
          {Val, ScreenPositions, ScreenDim},
          {Val}}},
    }};
    const auto row = static_cast<std::size_t>(kind);
    return row < kTable.size() ? kTable[row] : kTable[static_cast<std::size_t>(ParamKind::ParamCameraType)];
}

constexpr std::array<const char*, 4> kHairLineKeys = {"hairLineBaseVal", "hairLineTipVal", "hairFringeVal",
                                                      "hairLineRectVal"};

std::uint8_t ByteOf(const MedicalBeautyState& state, std::uint32_t key) {
    const auto table = state.shapeParams();
    return table ? table->GetByteParam(key) : 0;
}

/// Writes the reply's keys in order. `screenDim` stays zero unless a screen position is computed before it is written.
Json BuildParamReply(MedicalBeautyState& state, ParamKind kind, int paramId, const Keys& keys) {
    const auto slot = static_cast<BlendShapeParam>(paramId);
    const auto hairLine = static_cast<HairLineParam>(paramId);
    Vec2 screenDim{0, 0};
    Json reply = Json::object();
    for (const Key key : keys) {
        switch (key) {
        case Key::Val:
            switch (kind) {
            case ParamKind::BlendShape: reply["val"] = ToNumber(state.GetBlendShapeParamVal(slot)); break;
            case ParamKind::ControlVertexShape: reply["val"] = ToList(state.GetControlVertexShapeParamValues()); break;
            case ParamKind::EyelidType: reply["val"] = state.GetEyelidTypeParamVal(); break;
            case ParamKind::HairLine: reply["val"] = ToNumber(state.GetHairLineParamVal(hairLine)); break;
            case ParamKind::SkinPreviewByTime: {
                const auto table = state.shapeParams();
                reply["val"] = ToNumber(table ? table->GetFloatParam(FaceShape::ParamKey_SkinPreviewByTimeValue) : 0);
                break;
            }
            default: reply["val"] = ToList(state.GetCurveLineWithBlendShapePointValues()); break;
            }
            break;
        case Key::ScreenPosition:
            reply["screenPosition"] =
                ToObject(kind == ParamKind::BlendShape ? state.GetBlendShapeParamScreenPosition(slot, screenDim)
                                                       : state.GetHairLineParamScreenPosition(hairLine, screenDim));
            break;
        case Key::ScreenPositions:
            reply["screenPositions"] = ToList(kind == ParamKind::ControlVertexShape
                                                  ? state.GetControlVeretexShapeParamScreenPosition(screenDim)
                                                  : state.GetCurveLineWithBlendShapeScreenPosition(screenDim));
            break;
        case Key::CvDistances:
            reply["cvDistances"] =
                ToList(kind == ParamKind::ControlVertexShape ? state.GetControlVeretexDistances()
                                                             : state.GetCurveLineWithBlendShapeDistances());
            break;
        case Key::ScreenDim: reply["screenDim"] = ToObject(screenDim); break;
        case Key::ViewDistance: reply["viewDistance"] = ToNumber(state.GetNormalizedViewDistance()); break;
        case Key::HairLines:
            for (std::size_t param = 0; param < kHairLineKeys.size(); ++param)
                reply[kHairLineKeys[param]] = ToNumber(state.GetHairLineParamVal(static_cast<HairLineParam>(param)));
            break;
        case Key::Eyebrow:
            reply["eyebrowType"] = ByteOf(state, FaceShape::ParamKey_EyebrowType);
            reply["eyebrowDensity"] = ByteOf(state, FaceShape::ParamKey_EyebrowDensity);
            break;
        }
    }
    return reply;
}

/// The "val" object of kinds 1 and 7.
struct PointMove {
    int index;
    Vec3 delta;
};
PointMove ReadPointMove(const Json& body, std::string_view indexKey) {
    const Json& val = GetDictionary(body, "val");
    return {GetInt(val, indexKey), GetVector3(val, "delta")};
}

} // namespace

// The common parts

std::shared_ptr<MedicalBeautyState> FaceShapeCommand::TakeState() {
    std::shared_ptr<MedicalBeautyState> state = WindowManager::instance().forgroundMainWindowAs<MedicalBeautyState>();
    m_state = state;
    return state;
}

std::shared_ptr<MedicalBeautyState> FaceShapeCommand::stateInFront() const {
    std::shared_ptr<MedicalBeautyState> state = m_state.lock();
    if (!state || state->isClosed() || WindowManager::instance().forgroundMainWindow() != state)
        return nullptr;
    return state;
}

void FaceShapeCommand::ReplyOnce() {
    if (std::exchange(m_replied, true))
        return;
    Reply();
}

void MedicalBeautyState_Enter::HandleInvoke(const Json& /*body*/) {
    const auto reply = [command = self(this)](const WindowPtr&) { command->ReplyOnce(); };
    WindowManager::instance().OpenWindow(MedicalBeautyState::kName, true, reply, true);
}

// Saving and deleting

Json AvatarServerCommand::BuildInvokeBody() const {
    const std::string lastAvatarId = ECUser::lastLoginData().lastAvatarId;
    return {{"errorCode", _ErrorCode}, {"avatarId", lastAvatarId.empty() ? Json() : Json(lastAvatarId)}};
}

std::function<void(com::corvantad::qn::ErrorCode)> AvatarServerCommand::Replier() {
    return [command = self(this)](com::corvantad::qn::ErrorCode code) {
        command->_ErrorCode = static_cast<std::int32_t>(code);
        command->ReplyOnce();
    };
}

void MedicalBeautyState_SaveToServer::HandleInvoke(const Json& body) {
    if (const auto state = TakeState())
        state->SaveToServer(Replier(), GetString(body, "otherAvatarToken"),
                            GetString(body, "createAvatarSeverCallBack"), GetString(body, "extParam"));
}

void MedicalBeautyState_DeleteAvatar::HandleInvoke(const Json& body) {
    if (const auto state = TakeState())
        state->DeleteAvatar(Replier(), GetString(body, "roleId"), GetString(body, "avatarId"),
                            GetString(body, "deleteAvatarSeverCallBack"), GetString(body, "extParam"));
}

// One parameter

Json ParamCommand::BuildInvokeBody() const {
    const auto state = stateInFront();
    if (!state)
        return Json::object();
    const auto kind = static_cast<ParamKind>(_ParamKind);
    return BuildParamReply(*state, kind, _ParamID, RepliesOf(kind)[static_cast<std::size_t>(m_reply)]);
}

void MedicalBeautyState_EnterParamEditMode::HandleInvoke(const Json& body) {
    _ParamKind = GetInt(body, "paramKind");
    _ParamID = GetInt(body, "paramID");
    const auto state = TakeState();
    if (!state)
        return;
    auto reply = [command = self(this)] { command->ReplyOnce(); };
    switch (static_cast<ParamKind>(_ParamKind)) {
    case ParamKind::BlendShape:
        return state->EnterBlendShapeParamEditMode(static_cast<BlendShapeParam>(_ParamID), reply);
    case ParamKind::ControlVertexShape:
        return state->EnterControlVertexShapeParamEditMode(static_cast<MedicalBeautyState::RegionName>(_ParamID),
                                                           reply);
    case ParamKind::HairLine: return state->EnterHairLineParamEditMode(static_cast<HairLineParam>(_ParamID), reply);
    case ParamKind::CurveLineWithBlendShape:
        return state->EnterCurveLineWithBlendShapeParamEditMode(
            static_cast<MedicalBeautyState::CurveLineName>(_ParamID), reply);
    case ParamKind::SkinPreviewByTime: return state->EnterSkinPreviewByTimeMode(reply);
    default: return state->EnterPreviewMode(reply);
    }
}

std::shared_ptr<MedicalBeautyState> ParamCommand::TakeStateAndParam(const Json& body) {
    auto state = TakeState();
    if (state) {
        _ParamKind = GetInt(body, "paramKind", -1);
        _ParamID = GetInt(body, "paramID");
        // Without a pair none is set, when resetting too: slot 0 is a real chin slider.
        _PairedParamID = GetInt(body, "pairedParamID", -1);
    }
    return state;
}

void ParamCommand::SetSlider(MedicalBeautyState& state, float value) const {
    state.SetBlendShapeParam(static_cast<BlendShapeParam>(_ParamID), static_cast<BlendShapeParam>(_PairedParamID),
                             value);
}

void MedicalBeautyState_SetFaceShapeParam::HandleInvoke(const Json& body) {
    const auto state = TakeStateAndParam(body);
    if (!state)
        return;
    switch (static_cast<ParamKind>(_ParamKind)) {
    case ParamKind::BlendShape: SetSlider(*state, GetFloat(body, "val")); break;
    case ParamKind::ControlVertexShape: {
        const Json& val = GetDictionary(body, "val");
        const PointMove move = ReadPointMove(body, "cvIndex");
        state->MoveControlVertex(move.index, move.delta, GetFloat(val, "effectDist"), GetFloat(val, "powerParam"));
        break;
    }
    case ParamKind::EyelidType: state->SetEyelidTypeParam(static_cast<unsigned>(GetInt(body, "val"))); break;
    case ParamKind::HairLine:
        state->SetHairLineParam(static_cast<HairLineParam>(_ParamID), GetFloat(body, "val"));
        break;
    case ParamKind::Eyebrow:
        // Only the low byte of each counts.
        return state->SetEyebrowParam(static_cast<std::uint8_t>(GetInt(body, "typeVal") & 0xff),
                                      static_cast<std::uint8_t>(GetInt(body, "densityVal") & 0xff),
                                      [command = self(this)] { command->ReplyOnce(); });
    case ParamKind::SkinPreviewByTime: state->SetSkinPreviewByTimeParam(GetFloat(body, "val")); break;
    case ParamKind::CurveLineWithBlendShape: {
        const PointMove move = ReadPointMove(body, "pointIndex");
        state->SetCurveLineWithBlendShapePointDeltaVal(move.index, move.delta);
        break;
    }
    default: break;
    }
    ReplyOnce();
}

void MedicalBeautyState_ResetFaceShapeParam::HandleInvoke(const Json& body) {
    const auto state = TakeStateAndParam(body);
    if (!state)
        return;
    switch (static_cast<ParamKind>(_ParamKind)) {
    case ParamKind::BlendShape: SetSlider(*state, 0); break;
    case ParamKind::ControlVertexShape: state->ResetControlVertexShape(_ParamID); break;
    case ParamKind::EyelidType: state->SetEyelidTypeParam(0); break;
    case ParamKind::HairLine: state->SetHairLineParam(static_cast<HairLineParam>(_ParamID), 0); break;
    case ParamKind::SkinPreviewByTime: state->SetSkinPreviewByTimeParam(0); break;
    case ParamKind::CurveLineWithBlendShape: state->ResetCurveLineWithBlendShape(_ParamID); break;
    default: state->SetEyebrowParam(0, 0, {}); break;
    }
    ReplyOnce();
}

void MedicalBeautyState_GetFaceShapeParams::HandleInvoke(const Json& body) {
    _ParamKind = GetInt(body, "paramKind", -1);
    TakeState();
    ReplyOnce();
}

// Groups and comparisons

void MedicalBeautyState_ResetBlendShapeGroup::HandleInvoke(const Json& body) {
    const auto state = TakeState();
    const std::optional<std::vector<int>> group = GetIntList(body, "blendShapeGroup");
    if (!state || !group)
        return;
    state->ResetBlendShapeGroup(*group);
    ReplyOnce();
}

void StateOperationCommand::HandleInvoke(const Json& body) {
    if (const auto state = TakeState()) {
        Run(*state, body);
        ReplyOnce();
    }
}

void MedicalBeautyState_SetEnableScopedRegionCameraController::Run(MedicalBeautyState& state, const Json& body) {
    state.setEnableScopedRegionCameraController(GetBool(body, "enabled"));
}

void MedicalBeautyState_StartCompareBlendShape::Run(MedicalBeautyState& state, const Json& body) {
    state.StartCompareBlendShape(GetIntList(body, "blendShapeGroup").value_or(std::vector<int>()));
}

void MedicalBeautyState_EndCompareBlendShape::Run(MedicalBeautyState& state, const Json& /*body*/) {
    state.EndCompareBlendShape();
}

void MedicalBeautyState_StartCompareControlVertexShape::Run(MedicalBeautyState& state, const Json& body) {
    state.StartCompareControlVertexShape(GetInt(body, "regionIndex"));
}

void MedicalBeautyState_EndCompareControlVertexShape::Run(MedicalBeautyState& state, const Json& /*body*/) {
    state.EndCompareControlVertexShape();
}

void MedicalBeautyState_StartCompareCurveLineWithBlendShape::Run(MedicalBeautyState& state, const Json& body) {
    state.StartCompareCurveLineWithBlendShape(GetInt(body, "lineIndex"));
}

void MedicalBeautyState_EndCompareCurveLineWithBlendShape::Run(MedicalBeautyState& state, const Json& /*body*/) {
    state.EndCompareCurveLineWithBlendShape();
}

void MedicalBeautyState_StartCompareAll::Run(MedicalBeautyState& state, const Json& /*body*/) {
    state.StartCompareAll();
}

void MedicalBeautyState_EndCompareAll::Run(MedicalBeautyState& state, const Json& /*body*/) {
    state.EndCompareAll();
}

} // namespace SdkInvokes
