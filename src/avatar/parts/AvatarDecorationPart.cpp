/*
 * Fills the decoration slots from the shown suit, one after another. A slot is emptied, its item's
 * data checked, its model shown, and then a layer is set up if the data has clips. The slots share
 * one set of following layers, which goes when the last slot is emptied.
 */
#include "avatar/parts/AvatarDecorationPart.h"

#include "avatar/AvatarEx.h"
#include "avatar/animation/VNAnimator.h"
#include "document/entities/AvatarAnimationSetDataEntity.h"
#include "document/entities/AvatarDecorationDataEntity.h"
#include "engine/base/NameHash.h"
#include "wardrobe/AvatarClothesSuitInstance.h"

namespace {

constexpr int kSlotCount = ClothesSuitDecorationIndex::Num;
// Indexed by slot, so the order must match ClothesSuitDecorationIndex. Index 5 gives the model
// name "Ring1" and the layer name "DecorationRing1".
constexpr std::array<const char*, kSlotCount> kSlotNames = {
    "Hat",   "Glasses", "Necklace", "LeftEarring", "RightEarring", "Ring1",  "Ring2", "Ring3",   "Ring4",
    "Ring5", "Ring6",   "Ring7",    "Ring8",       "Ring9",        "Ring10", "Watch", "Bracelet"};

// Refused data is logged and leaves its own slot empty, while the other slots are still built.
bool CheckValid(const AvatarDecorationData& decoration) {
    if (!decoration.meshData()) {
        Log::Error("配件丢失模型数据。");
        return false;
    }
    if (!decoration.materialDatas() || decoration.materialDatas()->Length() == 0) {
        Log::Error("配件丢失材质数据。");
        return false;
    }
    return true;
}

} // namespace

void AvatarDecorationPart::BuildMesh(const Handle<AvatarEx>& avatarEx, AvatarUseCase useCase) {
    _AvatarEx = avatarEx;
    // Returning here leaves filled slots as they are; DestroyMesh is what empties them.
    if (useCase != AvatarUseCase::Normal || !shownSuit())
        return;
    for (int slot = 0; slot < kSlotCount; ++slot)
        BuildOneInternal(slot);
}

void AvatarDecorationPart::BuildOneInternal(int slot) {
    const std::shared_ptr<RuntimeClothesItem> item = shownSuit()->decorationRuntimeItems[slot];
    // Emptied before the checks, so a slot whose item is gone or refused does not go on showing
    // the former accessory.
    RemoveOne(slot);
    const Ref<AvatarDecorationData> decoration = item ? item->decorationData() : nullptr;
    if (!decoration || !CheckValid(*decoration))
        return;

    // Filled first, so that the destruction finds what a failure leaves behind.
    DecorationPart& part = _DecorationParts[slot];
    part.data = decoration;
    part.model.Show(_AvatarEx, *decoration, kSlotNames[slot]);
    CreateAnimatonOne(slot);
}

void AvatarDecorationPart::CreateAnimatonOne(int slot) {
    const Ref<ADE::AvatarAnimationSetDataEntity> clipSet = _DecorationParts[slot].data->clipSet();
    if (!clipSet || clipSet->clips.empty() || !_AvatarEx->controller())
        return;
    const Handle<VNAnimator> animator = _AvatarEx->animator();
    const FollowingLayers::LayerPtr layer = m_layers.Require(animator, std::string("Decoration") + kSlotNames[slot]);
    // Taken before SetClips, so the times read below come from the machine that the layer had
    // until then, whatever SetClips puts in its place.
    const std::shared_ptr<VNAnimatorStateMachine> previous = layer->stateMachine;
    FollowingLayers::SetClips(*layer, *clipSet);

    const VNAnimatorStateMachine::StatePtr state = animator->GetLayer(0)->stateMachine->GetCurrState();
    // The state's name comes from the main layer, but the time from this layer's former machine:
    // if that stood at 0.3, the new clips go on from 0.3. Nothing is played while that machine
    // reports progress in a transition.
    if (state && previous->GetTransitionNormalizedTime() == 0) {
        animator->Play(engine::NameHash(state->name), *layer, previous->GetCurrStateNormalizedTime(),
                       previous->transitionTime());
    }
}

void AvatarDecorationPart::RemoveOne(int slotIndex) {
    DecorationPart& part = _DecorationParts.at(slotIndex);
    if (!part.data)
        return;
    part.model.Remove();
    part.data = nullptr;
    if (_AvatarEx)
        _AvatarEx->avatarAOMaker().setSourceDirty();
    // Tested after this slot's data is cleared, so the last accessory finds all slots empty. With
    // a hat and a watch worn, removing the hat keeps the layers and removing the watch drops them.
    if (std::ranges::all_of(_DecorationParts, [](const DecorationPart& other) { return !other.data; }))
        m_layers.Remove();
}

void AvatarDecorationPart::DestroyMesh() {
    for (int slot = 0; slot < kSlotCount; ++slot)
        RemoveOne(slot);
    AvatarPart::DestroyMesh();
}
