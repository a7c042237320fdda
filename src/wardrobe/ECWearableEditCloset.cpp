/*
 * Puts a closet item on by its id, and takes one off in a chain of asynchronous steps. Taking off
 * marks the item invalid in the stored suit, lets defaults fill in, builds runtime data, waits for
 * masks and then rebuilds the avatar from the same document. Later steps test the avatar again,
 * and each early exit still runs the caller's callback.
 */
#include "avatar/AvatarEx.h"
#include "avatar/parts/AvatarClothesPart.h"
#include "content/SkuAdapterContent.h"
#include "document/AvatarData.h"
#include "engine/scene/Node.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/ECAvatarManager.h"
#include "wardrobe/ECHelper.h"
#include "wardrobe/ECUser.h"
#include "wardrobe/ECWearableEdit.h"
#include "wardrobe/SpuManager.h"

std::shared_ptr<ContentBase> ECWearableEdit::AsyncTakeOnClosetItem(const ResultBoxPtr& resultBox,
                                                                   const std::string& closetItemId,
                                                                   TakeOnCallback callback) {
    const auto closetItem = ECUser::instance().curRole().closet().FindItem(closetItemId);
    // An unknown id is reported twice, by the callback with false and by the null result, and the
    // callback runs before this returns.
    if (!closetItem) {
        Log::Error("ECWearableEdit => AsyncLoad => closetItem == null.");
        if (callback)
            callback(false, nullptr);
        return nullptr;
    }
    return AsyncTakeOnClosetItem(closetItem, resultBox, std::move(callback));
}

void ECWearableEdit::AsyncTakeOffClosetItem(const ResultBoxPtr& resultBox, const std::string& closetItemId,
                                            Action callback) {
    const Action done = [callback = std::move(callback)] {
        if (callback)
            callback();
    };
    const Handle<AvatarEx> avatar = ECAvatarManager::mainAvatar();
    const Ref<AvatarData> document = avatar ? avatar->avatarData() : nullptr;
    const Ref<AvatarClothesSuitInstance> suit = document ? document->clothesSuitInstance() : nullptr;
    if (!suit)
        return done();
    // Marked before the defaults are checked, so that the check sees the suit without this item.
    suit->SetClosetItemInvalid(closetItemId);
    ECHelper::AsyncCheckAndTakeOnDefaultClosetItem(resultBox, *suit, [=] {
        // Stopping here does not undo the marking above: the item stays invalid in the stored
        // suit.
        if (resultBox->shouldHalt() || !avatar)
            return done();
        suit->AsyncBuildRuntimeData(resultBox, [=] {
            if (!avatar)
                return done();
            // What the remaining garments hide of each other is baked on tessil's threads, and the build takes it a
            // frame later; the avatar stands in what it wore until then.
            AvatarClothesPart::BuildAfterMasksAhead(document, [=] {
                // A load may have given the avatar another document meanwhile, which this suit is not part of.
                if (!avatar || avatar->avatarData() != document)
                    return done();
                // Read just before the build, so that restore puts the avatar where it stood by
                // then, not where it stood when the item was taken off.
                const Vec3 position = avatar->node()->localPosition();
                const Quat rotation = avatar->node()->localRotation();
                const auto restore = [=] {
                    if (!avatar)
                        return;
                    avatar->node()->setLocalPosition(position);
                    avatar->node()->setLocalRotation(rotation);
                    avatar->ForceUpdate();
                };
                avatar->AsyncBuild(resultBox, document, AvatarUseCase::Normal, restore, done);
            });
        });
    });
}
