#include "states/CosmetState.h"
#include "states/HairState.h"
#include "states/SkinState.h"

namespace SdkApp {

// The one place that knows each panel's class.
std::shared_ptr<CosmetSubState> CosmetState::MakeSubState(SubPanelType panel) {
    switch (panel) {
    case SubPanelType::SkinPanel: return std::make_shared<SkinState>();
    case SubPanelType::HairPanel: return std::make_shared<HairState>();
    case SubPanelType::Num: break;
    }
    return nullptr;
}

} // namespace SdkApp
