#pragma once

#include "states/CosmetState.h"

class ECHairEdit;

namespace SdkApp {

/// The hair panel: puts a hair product of the shop on the main avatar and colours the worn hair. The colour and the
/// brightness go into the document's hair parameters, which the next upload sends, and onto the shown hair at once.
class HairState final : public CosmetSubState {
public:
    /// The product tags of the hair products.
    static constexpr std::int32_t kProductTagsHash = 90;

    void Enter(ResultCallback showCallback) override;
    /// Ends the hair edit, which stays.
    void Exit() override;
    /// Only the latest take-on goes on: an earlier one whose product arrives after it reports -1. A take-on keeps the
    /// panel alive until it has reported, also past the panel's close.
    void TakeOn(const std::string& spuId, const std::string& skuId, ResultCallback takeOnCallback) override;

    /// Both presets of the colour key. Without a worn hair or such presets nothing changes.
    void SetHairColorByMat(const std::string& colorKey);
    /// Also before the panel is entered. Without a worn hair nothing changes.
    void SetHairBrightness(float brightness);

private:
    std::shared_ptr<ECHairEdit> _HairEdit;
    int _LastTakeOnCmd = 0;
};

} // namespace SdkApp
