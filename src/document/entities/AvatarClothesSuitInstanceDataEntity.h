#pragma once

#include "document/WearableTypes.h"
#include "document/entities/AvatarAccessoryDataEntityBase.h"
#include "document/entities/ClothesItem.h"

#include <array>

namespace ADE {

class TextureDataEntity;

/// The stored form of what an avatar wears. Reach its slots through their AvatarClothesSuitSlotTrait.
class AvatarClothesSuitInstanceDataEntity final : public Framed<"csti____", 3> {
public:
    using ClothesItem = ADE::ClothesItem;
    using ClothesItemHelperData = ADE::ClothesItemHelperData;
    /// Null in an empty slot.
    using ItemPtr = std::shared_ptr<ClothesItem>;

    /// The body's skin mask as a texture file, or none.
    Ref<AIO::DataChunk> bodySkinMaskTextureBytes() const;
    void setBodySkinMaskTextureBytes(Ref<AIO::DataChunk> bytes);
    /// Drops the mask and marks that as a change.
    void ResetBodySkinTexture();

    /// The worn hair's colour, for changing: marks the slot dirty, and gives a hair without one the default.
    /// None when the slot is empty.
    Ref<HairParam> EditHairParam();

    bool isDirty() const;
    /// Above every item's stamp, and at least 1.
    std::int32_t getNextStamp() const;
    /// A copy that shares the bytes.
    Ref<AvatarClothesSuitInstanceDataEntity> Clone() const;

    void WriteTo(AIO::ABinaryWriter& writer) const override;
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) override;

    std::array<ItemPtr, ClothesSuitClothLayerIndex::Num> clothLayers;
    std::array<ItemPtr, ClothesSuitOrnamentIndex::Num> ornamentItems;
    ItemPtr sockItem;
    ItemPtr shoeItem;
    std::array<ItemPtr, ClothesSuitDecorationIndex::Num> decorationItems;

    std::array<ClothesItemHelperData, ClothesSuitClothLayerIndex::Num> clothLayerHelperData;
    std::array<ClothesItemHelperData, ClothesSuitOrnamentIndex::Num> ornamentHelperData;
    ClothesItemHelperData sockHelperData;
    ClothesItemHelperData shoeHelperData;
    std::array<ClothesItemHelperData, ClothesSuitDecorationIndex::Num> decorationHelperData;
    ClothesItemHelperData bodySkinMaskTexHelperData;

private:
    void ReadBodySkinMask(AIO::ABinaryReader& reader, std::uint32_t version);
    void OnDestroy() override;

    /// The mask of a version-0 file, until it is first asked for as bytes.
    mutable Ref<TextureDataEntity> _BodySkinMaskTextureData;
    mutable Ref<AIO::DataChunk> _BodySkinMaskTextureBytes;
};

} // namespace ADE
