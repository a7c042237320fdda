#include "wardrobe/ECWearableEdit.h"

#include "avatar/AvatarEx.h"
#include "avatar/parts/AvatarClothesPart.h"
#include "content/ContentManager.h"
#include "content/SkuAdapterContent.h"
#include "content/assets/AssetManager.h"
#include "document/AvatarData.h"
#include "engine/scene/Node.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/AvatarClothesSuitSlotTraits.h"
#include "wardrobe/ECAvatarManager.h"
#include "wardrobe/ECHelper.h"
#include "wardrobe/ECUser.h"
#include "wardrobe/SkuAdapter.h"
#include "wardrobe/SpuManager.h"

namespace {

struct PendingTakeOn {
    ResultBoxPtr resultBox;
};

using ContentPtr = std::shared_ptr<SkuAdapterContent>;

/// What the suit's skin masks were drawn for: the garments of the cloth layers, which mask the body and each other, and
/// the shoes, which mask the body.
struct MaskingGarments {
    std::vector<std::string> clothes;
    std::vector<std::string> shoes;
};

MaskingGarments MaskingGarmentsOf(const AvatarClothesSuitInstance& suit) {
    MaskingGarments worn;
    for (const AvatarClothesSuitSlotTrait& trait : AvatarClothesSuitSlotTraits::traits()) {
        const bool cloth = trait.category == AvatarModelCategory::SortedCloth;
        if (!cloth && trait.category != AvatarModelCategory::Shoe)
            continue;
        const auto item = trait.GetEntityItem(*suit.dataEntity());
        (cloth ? worn.clothes : worn.shoes).push_back(item && item->isValid() ? item->id : std::string());
    }
    return worn;
}

/// One take-on, from the content request to the rebuild. Each step holds it, and each tests the avatar again, which a
/// main load, a removal or a shutdown may destroy while the take-on waits.
class TakeOn : public std::enable_shared_from_this<TakeOn> {
public:
    TakeOn(ResultBoxPtr resultBox, std::shared_ptr<AShop::SkuAdapterInfo> closetItem, Handle<AvatarEx> avatar,
           ECWearableEdit::TakeOnCallback callback)
        : m_resultBox(std::move(resultBox)), m_closetItem(std::move(closetItem)), m_avatar(std::move(avatar)),
          m_callback(std::move(callback)) {}

    ContentPtr RequestContent(bool removeExisting) {
        return ContentManager::instance().AsyncRequestContent<SkuAdapterContent>(
            m_resultBox, *m_closetItem->pbItem(), m_closetItem->pbItem()->ClosetItemOrSkuId(),
            [self = shared_from_this(), removeExisting](const ContentPtr& content) {
                self->OnContent(content, removeExisting);
            },
            removeExisting);
    }

private:
    /// The suit that the take-on writes: the one the avatar shows now. None once the avatar is gone.
    Ref<AvatarClothesSuitInstance> suit() const {
        const Ref<AvatarData> document = m_avatar ? m_avatar->avatarData() : nullptr;
        return document ? document->clothesSuitInstance() : nullptr;
    }

    void OnContent(const ContentPtr& content, bool requestedAnew) {
        if (!ECHelper::CheckContentResourceOK() || m_resultBox->shouldHalt())
            return Finish(false, content);
        // Another take-on of the same product may have cut this content's load short; the error flag that says so
        // is lowered by whichever callback checks it first. The content itself tells.
        if (!content || !content->skuAdapter()) {
            if (requestedAnew)
                return Finish(false, content);
            RequestContent(true);
            return;
        }
        const Ref<AvatarClothesSuitInstance> suit = this->suit();
        const std::shared_ptr<ECRoleAvatar> roleAvatar = ECUser::instance().curRole().curAvatar();
        const Ref<AvatarContent> roleContent = roleAvatar ? roleAvatar->avatarContent() : nullptr;
        const Ref<AIO::DataChunk> pbItemData = m_closetItem->pbItemDataChunk();
        if (!suit || !roleContent || !pbItemData)
            return Finish(false, content);

        const MaskingGarments before = MaskingGarmentsOf(*suit);
        content->skuAdapter()->ReplaceClothesSuitInstanceEntityData(m_closetItem->pbItem()->ClosetItemOrSkuId(),
                                                                    pbItemData, *suit);
        // The kept masks hide the skin under the garments worn until now: a skirt in place of trousers would show no
        // legs. Hair and make-up mask nothing, so their take-ons keep them.
        const MaskingGarments after = MaskingGarmentsOf(*suit);
        const bool clothesChanged = after.clothes != before.clothes;
        suit->ClearSkinMask(clothesChanged || after.shoes != before.shoes, clothesChanged);
        roleContent->keepLastBodySkinMaskTexture = true;
        m_content = content;
        // The reload may collect what nobody holds, and the rebuild needs the product's resources.
        ContentManager::instance().AsyncReloadContentWithContentDataReady<AvatarContent>(
            m_resultBox, *roleContent,
            [self = shared_from_this(), held = Ref<SkuAdapterContent>(content.get())](const auto&) mutable {
                held = nullptr;
                self->OnRoleAvatarReloaded();
            });
    }

    void OnRoleAvatarReloaded() {
        ECHelper::CheckContentResourceOK();
        const Ref<AvatarClothesSuitInstance> suit = this->suit();
        if (m_resultBox->shouldHalt() || !suit) {
            ClearPending();
            return Finish(false, m_content);
        }
        suit->AsyncBuildRuntimeData(m_resultBox, [self = shared_from_this()] { self->OnRuntimeDataBuilt(); });
    }

    void OnRuntimeDataBuilt() {
        if (!m_avatar || m_resultBox->shouldHalt()) {
            ClearPending();
            return Finish(false, m_content);
        }
        AvatarClothesPart::BuildAfterMasksAhead(m_avatar->avatarData(),
                                                [self = shared_from_this()] { self->Rebuild(); });
    }

    void Rebuild() {
        if (!m_avatar || m_resultBox->shouldHalt()) {
            ClearPending();
            return Finish(false, m_content);
        }
        const Handle<Node> node = m_avatar->node();
        const Vec3 position = node->localPosition();
        const Quat rotation = node->localRotation();
        const auto self = shared_from_this();
        const auto onFinishBuild = [self, node, position, rotation] {
            if (node) {
                node->setLocalPosition(position);
                node->setLocalRotation(rotation);
            }
            if (self->m_avatar)
                self->m_avatar->ForceUpdate();
            self->ClearPending();
            AssetManager::GarbageCollection(GCLevel::Heavy, false);
        };
        // A build that failed has left its error in the box, which the caller checks.
        const auto onFinishPostBuild = [self] {
            self->ClearPending();
            self->Finish(self->m_avatar && !self->m_resultBox->shouldHalt(), self->m_content);
        };
        m_avatar->AsyncRebuild(m_resultBox, AvatarUseCase::Normal, onFinishBuild, onFinishPostBuild);
    }

    void ClearPending() const {
        if (ResultBoxPtr& pending = Global<PendingTakeOn>().resultBox; pending == m_resultBox)
            pending = nullptr;
    }

    void Finish(bool success, const ContentPtr& content) {
        if (const auto callback = std::exchange(m_callback, {}))
            callback(success, content);
    }

    const ResultBoxPtr m_resultBox;
    const std::shared_ptr<AShop::SkuAdapterInfo> m_closetItem;
    const Handle<AvatarEx> m_avatar;
    ECWearableEdit::TakeOnCallback m_callback;
    ContentPtr m_content;
};

} // namespace

ResultBoxPtr& ECWearableEdit::lastTakeOnAsyncRequest() {
    return Global<PendingTakeOn>().resultBox;
}

std::shared_ptr<SkuAdapterContent>
ECWearableEdit::AsyncTakeOnClosetItem(const std::shared_ptr<AShop::SkuAdapterInfo>& closetItem,
                                      const ResultBoxPtr& resultBox, TakeOnCallback callback) {
    Require(resultBox, "The result box");
    if (ResultBoxPtr& pending = lastTakeOnAsyncRequest(); pending != resultBox) {
        if (pending)
            pending->Cancel();
        pending = resultBox;
    }

    const Handle<AvatarEx> avatar = ECAvatarManager::mainAvatar();
    const Ref<AvatarData> document = avatar ? avatar->avatarData() : nullptr;
    if (!closetItem || !closetItem->pbItem() || !document || !document->clothesSuitInstance() ||
        !ECUser::instance().curRole().curAvatar()) {
        if (callback)
            callback(false, nullptr);
        return nullptr;
    }
    return std::make_shared<TakeOn>(resultBox, closetItem, avatar, std::move(callback))->RequestContent(false);
}
