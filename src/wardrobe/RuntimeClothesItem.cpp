/*
 * Keeps one slot's runtime data in step with its suit: new data is also registered there under the
 * slot's key, while the skin mask is not held here but looked up in the suit by the trait's field
 * id. The suit is held weakly, so without it setData changes this item alone and the mask reads as
 * null.
 */
#include "wardrobe/RuntimeClothesItem.h"

#include "document/entities/AvatarClothesDataEntity.h"
#include "document/entities/AvatarDecorationDataEntity.h"
#include "document/entities/AvatarHairDataEntity.h"
#include "document/entities/SingleMaterialOrnaments.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/AvatarClothesSuitSlotTrait.h"

void RuntimeClothesItem::setData(Ref<AvatarAccessoryDataBase> data) {
    // Held until the suit has taken its runtime reference back.
    const Ref<AvatarAccessoryDataBase> previous = std::exchange(_Data, data);
    if (const auto suit = _Owner.lock())
        suit->AddDependencyData(_KeyInSuitData, data);
}

Ref<AvatarClothesData> RuntimeClothesItem::clothesData() const {
    return _Data.As<AvatarClothesData>();
}

Ref<AvatarHairData> RuntimeClothesItem::hairData() const {
    return _Data.As<AvatarHairData>();
}

Ref<AvatarEyeballData> RuntimeClothesItem::eyeballData() const {
    return _Data.As<AvatarEyeballData>();
}

Ref<AvatarNailData> RuntimeClothesItem::nailData() const {
    return _Data.As<AvatarNailData>();
}

Ref<AvatarDecorationData> RuntimeClothesItem::decorationData() const {
    return _Data.As<AvatarDecorationData>();
}

Handle<engine::Texture> RuntimeClothesItem::skinMaskTexture() const {
    const auto suit = _Owner.lock();
    return suit ? suit->GetMaskTexture(_Trait->clothesMaskTextureFieldId()) : nullptr;
}

void RuntimeClothesItem::ClearSkinMaskTexture() {
    if (const auto suit = _Owner.lock())
        suit->RemoveMaskTexture(_Trait->clothesMaskTextureFieldId());
}

// The owner is let go last, because clearing the mask and passing null to the suit both need to
// lock it.
void RuntimeClothesItem::OnDestroy() {
    ClearSkinMaskTexture();
    setData(nullptr);
    _FileData = nullptr;
    // The slot's mask is its next item's from now on.
    _Owner.reset();
}
