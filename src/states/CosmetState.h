#pragma once

#include "ui/WindowScriptBase.h"

#include <string_view>

namespace SdkApp {

/// The main state in which the user looks at the main avatar and turns it.
class CosmetState final : public WindowScriptBase {
public:
    static constexpr std::string_view kName = "CosmetState";

    /// Hands the main avatar to the camera controller, which listens to gestures from then on.
    void OnShow() override;
    /// Offers to quit.
    void OnBack() override;
};

} // namespace SdkApp
