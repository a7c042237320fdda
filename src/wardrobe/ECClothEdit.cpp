#include "avatar/AvatarEx.h"
#include "avatar/parts/AvatarClothesPart.h"
#include "content/ContentManager.h"
#include "content/SkuAdapterContent.h"
#include "document/AvatarData.h"
#include "engine/scene/Node.h"
#include "io/DataChunk.h"
#include "net/schema/ECDef.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/AvatarClothesSuitSlotTraits.h"
#include "wardrobe/ECAvatarManager.h"
#include "wardrobe/ECHelper.h"
#include "wardrobe/ECUser.h"
#include "wardrobe/ECWearableEdit.h"
#include "wardrobe/SkuAdapter.h"
#include "wardrobe/SpuManager.h"

namespace {

namespace Traits = AvatarClothesSuitSlotTraits;
using ClosetItem = std::shared_ptr<AShop::SkuAdapterInfo>;
using State = AvatarAccessoryDataBase::State;

Ref<AvatarClothesSuitInstance> SuitOf(const Handle<AvatarEx>& avatar) {
    const Ref<AvatarData> document = avatar ? avatar->avatarData() : nullptr;
    return document ? document->clothesSuitInstance() : nullptr;
}

/// A garment's take-on, step by step: the product goes into the stored suit, the role avatar's content is reloaded,
/// the freed slots are dressed from the born suit, and the avatar is built again where it stands. It calls back once.
/// A removed avatar ends it with false.
class ClothTakeOn final : public std::enable_shared_from_this<ClothTakeOn> {
public:
    ClothTakeOn(ClosetItem closetItem, ResultBoxPtr resultBox, ECWearableEdit::TakeOnCallback callback,
                Handle<AvatarEx> avatar)
        : m_closetItem(std::move(closetItem)), m_resultBox(std::move(resultBox)), m_callback(std::move(callback)),
          m_avatar(std::move(avatar)) {}

    std::shared_ptr<SkuAdapterContent> Start() {
        const com::corvantad::qn::SKUAdapter& message = *m_closetItem->pbItem();
        return ContentManager::instance().AsyncRequestContent<SkuAdapterContent>(
            m_resultBox, message, message.ClosetItemOrSkuId(),
            [self = shared_from_this()](const std::shared_ptr<SkuAdapterContent>& content) {
                self->Delivered(content);
            });
    }

private:
    bool halted() const { return m_resultBox->shouldHalt() || !suit(); }
    Ref<AvatarClothesSuitInstance> suit() const { return SuitOf(m_avatar); }

    void Delivered(const std::shared_ptr<SkuAdapterContent>& content) {
        m_content = content;
        const std::shared_ptr<ECRoleAvatar>& roleAvatar = ECUser::instance().curRole().curAvatar();
        const Ref<AvatarContent> avatarContent = roleAvatar ? roleAvatar->avatarContent() : nullptr;
        // A content that failed under another request's box has no adapter, and this box may not know.
        if (halted() || !content || !content->skuAdapter() || !avatarContent)
            return End(false);

        const Ref<AvatarClothesSuitInstance> worn = suit();
        worn->ClearSkinMask(true, true);
        content->skuAdapter()->ReplaceClothesSuitInstanceEntityData(m_closetItem->pbItem()->ClosetItemOrSkuId(),
                                                                    m_closetItem->pbItemDataChunk(), *worn);
        // The reload puts the product on from the stored suit, which releases the content unless it is held.
        ContentManager::instance().AsyncReloadContentWithContentDataReady(
            m_resultBox, *avatarContent,
            [self = shared_from_this(), held = Ref<SkuAdapterContent>(content)](const auto&) mutable {
                held = nullptr;
                self->Reloaded();
            });
    }

    void Reloaded() {
        if (halted())
            return End(false, false);
        ECHelper::AsyncCheckAndTakeOnDefaultClosetItem(m_resultBox, *suit(),
                                                       [self = shared_from_this()] { self->Redressed(); });
    }

    void Redressed() {
        if (halted())
            return End(false, false);
        const Ref<AvatarClothesSuitInstance> worn = suit();
        worn->AsyncBuildRuntimeData(m_resultBox, [self = shared_from_this(), worn] {
            // A build that was cleared, or that failed under another load's box, leaves nothing to put on.
            if (worn->state() != State::FullyReady && !self->m_resultBox->shouldHalt())
                return self->End(false, false);
            self->Built();
        });
    }

    void Built() {
        if (!suit())
            return End(false);
        if (m_resultBox->shouldHalt())
            return End(true);
        AvatarClothesPart::BuildAfterMasksAhead(m_avatar->avatarData(),
                                                [self = shared_from_this()] { self->Rebuild(); });
    }

    void Rebuild() {
        if (!suit())
            return End(false);
        // A box that halted here has reported its error; the product is in the stored suit, so the take-on stands.
        if (m_resultBox->shouldHalt())
            return End(true);
        Node& placed = *m_avatar->node();
        const Vec3 position = placed.localPosition();
        const Quat rotation = placed.localRotation();
        m_avatar->AsyncBuild(m_resultBox, m_avatar->avatarData(), AvatarUseCase::Normal);
        // The build's error box polls the host, which may have removed the avatar.
        if (m_avatar) {
            m_avatar->node()->setLocalPosition(position);
            m_avatar->node()->setLocalRotation(rotation);
            m_avatar->ForceUpdate();
        }
        End(static_cast<bool>(m_avatar));
    }

    /// Between the reload and the rebuild, a failure answers without the content.
    void End(bool success, bool withContent = true) {
        if (const ECWearableEdit::TakeOnCallback callback = std::exchange(m_callback, {}))
            callback(success, withContent ? m_content : nullptr);
    }

    const ClosetItem m_closetItem;
    const ResultBoxPtr m_resultBox;
    ECWearableEdit::TakeOnCallback m_callback;
    const Handle<AvatarEx> m_avatar;
    std::shared_ptr<SkuAdapterContent> m_content;
};

} // namespace

std::shared_ptr<ContentBase> ECClothEdit::AsyncTakeOnClosetItem(const ResultBoxPtr& resultBox,
                                                                const std::string& closetItemId,
                                                                TakeOnCallback callback) {
    const ECCloset& closet = ECUser::instance().curRole().closet();
    const ClosetItem closetItem = closet.FindItem(closetItemId);
    const Handle<AvatarEx> avatar = ECAvatarManager::mainAvatar();
    const Ref<AvatarClothesSuitInstance> suit = SuitOf(avatar);
    const std::optional<com::corvantad::qn::SKUAdapter> message = closetItem ? closetItem->pbItem() : std::nullopt;
    if (!message || !message->HasSku() || message->Sku().ComponentsCount() == 0 || !suit) {
        if (callback)
            callback(false, nullptr);
        return nullptr;
    }

    const com::corvantad::qn::SKU sku = message->Sku();
    if (sku.GetComponents(0).Category() != static_cast<std::uint32_t>(AvatarModelCategory::Shoe)) {
        // What the product displaces comes off whole, in all its slots, unless the born suit put it on or the role
        // does not own it.
        const auto takeOffDisplaced = [&](const AvatarClothesSuitSlotTrait* slot) {
            const auto worn = slot ? slot->GetEntityItem(*suit->dataEntity()) : nullptr;
            if (worn && worn->isValid() && worn->id != ECHelper::kBornSuitClosetItemId && closet.FindItem(worn->id))
                SetClosetItemInvalid(worn->id);
        };
        for (const std::uint32_t key : sku.ConflictTypesList())
            takeOffDisplaced(Traits::GetTraitByConflictType(key));
        for (const com::corvantad::qn::SKUComponent& component : sku.ComponentsList())
            takeOffDisplaced(Traits::GetTraitByCategory(component.Category(), component.SubCategory()));
    }
    return std::make_shared<ClothTakeOn>(closetItem, resultBox, std::move(callback), avatar)->Start();
}

void ECClothEdit::Destroy() {
    ECWearableEdit::Destroy();
}

void ECClothEdit::SetClosetItemInvalid(const std::string& closetItemId) {
    const Ref<AvatarClothesSuitInstance> suit = SuitOf(ECAvatarManager::mainAvatar());
    Require(suit, "The main avatar's suit");
    // A copy, as the caller's may be the id of an item that goes.
    const std::string id = closetItemId;
    bool clothRemoved = false;
    for (const AvatarClothesSuitSlotTrait& trait : Traits::traits()) {
        const auto item = trait.GetEntityItem(*suit->dataEntity());
        if (!item || item->id != id || trait.category == AvatarModelCategory::Shoe)
            continue;
        trait.DestroyEntityItem(*suit->dataEntity());
        trait.DestroyRuntimeItem(*suit);
        clothRemoved |= trait.category == AvatarModelCategory::SortedCloth;
    }
    suit->ClearSkinMask(clothRemoved, clothRemoved);
}
