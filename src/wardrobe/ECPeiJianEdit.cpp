/*
 * Puts decorations on through the take-on shared by the editors, and takes them off directly, slot
 * by slot. A removal clears the stored item, the runtime item and the model of a slot together,
 * and calls back before it returns.
 */
#include "avatar/AvatarEx.h"
#include "avatar/parts/AvatarDecorationPart.h"
#include "content/ContentBase.h"
#include "document/AvatarData.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/AvatarClothesSuitSlotTraits.h"
#include "wardrobe/ECAvatarManager.h"
#include "wardrobe/ECWearableEdit.h"

std::shared_ptr<ContentBase> ECPeiJianEdit::AsyncTakeOnClosetItem(const ResultBoxPtr& resultBox,
                                                                  const std::string& closetItemId,
                                                                  TakeOnCallback callback) {
    // The class name makes this a direct call to the base version; without it the override would
    // call itself.
    return ECWearableEdit::AsyncTakeOnClosetItem(resultBox, closetItemId, std::move(callback));
}

// A decoration's model is removed from the part as it stands, so nothing is built again.
void ECPeiJianEdit::AsyncTakeOffClosetItem(const ResultBoxPtr&, const std::string& closetItemId, Action callback) {
    const Handle<AvatarEx> avatar = ECAvatarManager::mainAvatar();
    const Ref<AvatarData> document = avatar ? avatar->avatarData() : nullptr;
    // Without an avatar, document or suit nothing is removed, but the callback below still runs.
    if (const Ref<AvatarClothesSuitInstance> suit = document ? document->clothesSuitInstance() : nullptr) {
        const auto part = avatar->GetAvatarPart<AvatarDecorationPart>(AvatarPartType::Decoration);
        ADE::AvatarClothesSuitInstanceDataEntity& stored = *suit->dataEntity();
        // A copy, as the caller's may be the id of an item that goes.
        const std::string id = closetItemId;
        for (const AvatarClothesSuitSlotTrait& trait : AvatarClothesSuitSlotTraits::traits()) {
            const auto item = trait.category == AvatarModelCategory::Decoration ? trait.GetEntityItem(stored) : nullptr;
            // The loop does not stop at a match, so an id worn in several slots leaves all of
            // them.
            if (!item || item->id != id)
                continue;
            trait.DestroyEntityItem(stored);
            trait.GetEntityItemHelperData(stored).MarkDirty();
            AvatarClothesSuitInstance::ClearRuntimeClothesItem(
                suit->decorationRuntimeItems.at(trait.clothesSuitSubIndex));
            // The part may be null; the stored and runtime items are cleared regardless.
            if (part)
                part->RemoveOne(trait.clothesSuitSubIndex);
        }
    }
    if (callback)
        callback();
}
