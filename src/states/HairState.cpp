/*
 * Puts a hair item on the main avatar and recolours or brightens the hair it wears. Taking on runs
 * asynchronously through the hair edit that entering creates, so it fails before that. Colour and
 * brightness skip the hair edit: they write to the worn suit's hair parameters, then hand these to
 * the shown hair part, if there is one.
 */
#include "states/HairState.h"

#include "avatar/AvatarEx.h"
#include "avatar/parts/AvatarHairPart.h"
#include "document/AvatarData.h"
#include "engine/graphics/Material.h"
#include "hair/HairColorParamTable.h"
#include "hair/HairColoring.h"
#include "hair/HairParam.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/ECAvatarManager.h"
#include "wardrobe/ECWearableEdit.h"
#include "wardrobe/SpuManager.h"

namespace SdkApp {

namespace {

using AAsyncRequest::AsyncResultBox;

/// The hair parameters of the main avatar's worn hair, marked changed so that the next upload sends them, and the shown
/// hair. Both are none without a worn hair.
struct WornHair {
    Ref<HairParam> param;
    std::shared_ptr<AvatarHairPart> part;
};

WornHair EditWornHair() {
    const Handle<AvatarEx> avatar = ECAvatarManager::mainAvatar();
    const Ref<AvatarData> document = avatar ? avatar->avatarData() : nullptr;
    const Ref<AvatarClothesSuitInstance> suit = document ? document->clothesSuitInstance() : nullptr;
    if (!suit || !suit->dataEntity())
        return {};
    Ref<HairParam> param = suit->dataEntity()->EditHairParam();
    if (!param)
        return {};
    // The avatar can't be null here, since the suit was reached through it; the part still can be,
    // so callers test it separately.
    return {std::move(param), avatar->GetAvatarPart<AvatarHairPart>(AvatarPartType::Hair)};
}

} // namespace

void HairState::Enter(ResultCallback showCallback) {
    if (!_HairEdit)
        _HairEdit = std::make_shared<ECHairEdit>(kProductTagsHash);
    if (showCallback)
        showCallback(0);
}

void HairState::Exit() {
    if (_HairEdit)
        _HairEdit->Destroy();
}

void HairState::TakeOn(const std::string& spuId, const std::string& skuId, ResultCallback takeOnCallback) {
    const auto reply = [takeOnCallback = std::move(takeOnCallback)](int result) {
        if (takeOnCallback)
            takeOnCallback(result);
    };
    if (!_HairEdit)
        return reply(-1);
    // Numbers each request so that a late load can be told from the latest one: if call 2 starts
    // while call 1 is loading, call 1 finds 1 != 2 and replies -1 without touching the hair.
    const int command = ++_LastTakeOnCmd;
    const auto self = std::static_pointer_cast<HairState>(shared_from_this());
    AShop::SpuInfo::AsyncLoadSKU(
        spuId, skuId, CommodityCategory::Clothes_Hair, [self, command, reply](const AShop::SpuInfo::SkuPtr& sku) {
            if (!sku || command != self->_LastTakeOnCmd)
                return reply(-1);
            const auto box = std::make_shared<AsyncResultBox>(AsyncResultBox::ErrorActionType::QuitApp);
            self->_HairEdit->AsyncTakeOnClosetItem(sku, box, [self, box, reply](bool success, const auto&) {
                // Checked before success is looked at, so that an error in the box is processed
                // even when the take-on reports failure.
                const bool passed = box->CheckAndProcessError();
                reply(success && passed ? 0 : -1);
            });
        });
}

void HairState::SetHairColorByMat(const std::string& colorKey) {
    const Handle<engine::Material> color = HairColorParamTable::GetMatColorValue(colorKey);
    const Handle<engine::Material> tColor = HairColorParamTable::GetMatTColorValue(colorKey);
    // Both materials must be found before the parameters are opened for editing, because opening
    // them marks them changed: an unknown key then leaves nothing to upload.
    if (!color || !tColor)
        return;
    const WornHair hair = EditWornHair();
    if (!hair.param)
        return;
    hair.param->SetRGBAColor(color->GetColor("_MainColor"), HairColoring::PresetParams(*color),
                             tColor->GetColor("_MainColor"), HairColoring::PresetParams(*tColor));
    if (hair.part)
        hair.part->SetHairColor(hair.param);
}

void HairState::SetHairBrightness(float brightness) {
    const WornHair hair = EditWornHair();
    if (!hair.param)
        return;
    // Written before the part is called, as the part receives the parameters and not the number.
    hair.param->brightness = brightness;
    if (hair.part)
        hair.part->SetHairBrghtness(hair.param);
}

} // namespace SdkApp
