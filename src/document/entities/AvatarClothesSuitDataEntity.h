#pragma once

#include "document/entities/AvatarAccessoryDataEntityBase.h"

namespace ADE {

/// The oldest form of a suit: nothing but the ids of its items.
class AvatarClothesSuitDataEntity final : public Framed<"cst_____", 0> {
public:
    struct ClothesItem {
        std::string id;
    };

    void WriteTo(AIO::ABinaryWriter& writer) const override;
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) override;

    std::vector<ClothesItem> clothLayers;
    std::vector<ClothesItem> ornamentItems;
    ClothesItem sockItem;
    ClothesItem shoeItem;
    std::vector<ClothesItem> decorationItems;
};

} // namespace ADE
