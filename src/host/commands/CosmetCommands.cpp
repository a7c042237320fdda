#include "host/commands/CosmetCommands.h"

#include "core/JsonValueUtil.h"
#include "core/Types.h"
#include "states/CosmetState.h"
#include "states/HairState.h"
#include "states/SkinState.h"
#include "ui/WindowManager.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>

namespace SdkInvokes {

using namespace JsonValueUtil;
using SdkApp::CosmetState;
using Panel = CosmetState::SubPanelType;

namespace {

std::shared_ptr<CosmetState> StateInFront() {
    return WindowManager::instance().forgroundMainWindowAs<CosmetState>();
}

/// The body's panel; none for a number that names no panel.
std::optional<Panel> PanelOf(const Json& body) {
    switch (const int number = GetInt(body, "subState"); number) {
    case static_cast<int>(Panel::SkinPanel):
    case static_cast<int>(Panel::HairPanel): return static_cast<Panel>(number);
    default: return std::nullopt;
    }
}

/// The sub-state in the panel's slot of the state in front, when it is a `SubState`.
template <class SubState>
std::shared_ptr<SubState> SubStateInFront(Panel panel) {
    const auto state = StateInFront();
    return state ? std::dynamic_pointer_cast<SubState>(state->GetState(panel)) : nullptr;
}

} // namespace

Json PanelReportCommand::BuildInvokeBody() const {
    return {{"result", _Result}};
}

std::function<void(int)> PanelReportCommand::Replier() {
    return [command = self(this)](int result) {
        if (std::exchange(command->m_replied, true))
            return;
        command->_Result = result;
        command->Reply();
    };
}

void CosmetState_EnterSubState::HandleInvoke(const Json& body) {
    const std::optional<Panel> panel = PanelOf(body);
    const auto state = StateInFront();
    if (!state)
        throw engine::InvalidOperationError("CosmetWindow not shown.");
    if (panel)
        state->EnterSubState(*panel, Replier());
}

void CosmetState_ExitSubState::HandleInvoke(const Json& body) {
    const std::optional<Panel> panel = PanelOf(body);
    if (const auto state = StateInFront(); state && panel)
        state->ExitSubState(*panel);
}

void CosmetSubState_TakeOn::HandleInvoke(const Json& body) {
    const std::optional<Panel> panel = PanelOf(body);
    const auto state = StateInFront();
    if (!state || !panel)
        return;
    if (const auto subState = state->GetState(*panel))
        subState->TakeOn(GetString(body, "spuId"), GetString(body, "skuId"), Replier());
}

void SkinState_SetSkinParams::HandleInvoke(const Json& body) {
    if (const auto skin = SubStateInFront<SdkApp::SkinState>(Panel::SkinPanel))
        skin->SetSkinParam(GetFloat(body, "dermabrasionVal"), GetFloat(body, "whitenVal"));
}

void HairState_SetHairBrightness::HandleInvoke(const Json& body) {
    if (const auto hair = SubStateInFront<SdkApp::HairState>(Panel::HairPanel))
        hair->SetHairBrightness(GetFloat(body, "brightness"));
}

void HairState_SetHairColor::HandleInvoke(const Json& body) {
    if (const auto hair = SubStateInFront<SdkApp::HairState>(Panel::HairPanel))
        hair->SetHairColorByMat(GetString(body, "extraParams"));
}

} // namespace SdkInvokes
