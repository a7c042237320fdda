#pragma once

#include "ui/WindowScriptBase.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace SdkApp {

/// One panel of the cosmetics state. A sub-state is held by shared pointer, so that the work it starts can keep it
/// alive past its panel's close. The base does nothing and never calls back.
class CosmetSubState : public std::enable_shared_from_this<CosmetSubState> {
public:
    using ResultCallback = std::function<void(int result)>;

    virtual ~CosmetSubState() = default;

    /// Reports 0 once the panel is ready, or -1 when it cannot work.
    virtual void Enter(ResultCallback /*showCallback*/) {}
    virtual void Exit() {}
    /// Puts a product of the shop on through the panel; reports 0 once it is worn, -1 when it is not.
    virtual void TakeOn(const std::string& /*spuId*/, const std::string& /*skuId*/, ResultCallback /*takeOnCallback*/) {
    }
};

/// The main state in which the user edits the skin and the hair of the main avatar, one panel at a time.
class CosmetState final : public WindowScriptBase {
public:
    static constexpr std::string_view kName = "CosmetState";

    enum class SubPanelType { SkinPanel = 0, HairPanel = 1, Num = 2 };

    CosmetState();

    /// Hands the main avatar to the camera controller, which listens to gestures from then on.
    void OnShow() override;
    /// Offers to quit.
    void OnBack() override;
    /// Leaves the active panel.
    void OnClose() override;

    /// Leaves the active panel and enters a fresh sub-state in `panel`'s slot. Entering the active panel again does
    /// nothing and never calls back. Throws ArgumentError for a panel other than the skin or the hair panel.
    void EnterSubState(SubPanelType panel, CosmetSubState::ResultCallback showCallback);
    /// Runs Exit of the sub-state in `panel`'s slot, entered or not. Any other number does nothing.
    void ExitSubState(SubPanelType panel);
    /// The sub-state in `panel`'s slot; none for a number other than the skin or the hair panel.
    std::shared_ptr<CosmetSubState> GetState(SubPanelType panel) const;

    SubPanelType activePanel() const { return _ActivePanel; }

private:
    /// A fresh sub-state of the panel's own class.
    static std::shared_ptr<CosmetSubState> MakeSubState(SubPanelType panel);

    SubPanelType _ActivePanel = SubPanelType::Num;
    std::array<std::shared_ptr<CosmetSubState>, 2> _Panels;
};

} // namespace SdkApp
