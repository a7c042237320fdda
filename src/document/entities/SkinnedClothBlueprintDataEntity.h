#pragma once

#include "document/entities/AvatarAccessoryDataBase.h"
#include "tessil/api/data_records.h"

namespace ADE {

/// The particles of a garment for a cloth solver. It travels with the garment; only its counts are ever read.
class SkinnedClothBlueprintDataEntity final : public NativeDataEntity {
public:
    using SubtractInfo = ADE_SkinnedClothBlueprintInfo;

    SkinnedClothBlueprintDataEntity();

    void Assign(const ADE_SkinnedClothBlueprintContents& contents);

    void OnPostRead() override { UpdateSubstractInfo(); }
    void UpdateSubstractInfo();

    SubtractInfo subtractInfo{};
};

} // namespace ADE

class SkinnedClothBlueprintData final : public RuntimeDataOf<ADE::SkinnedClothBlueprintDataEntity> {
public:
    explicit SkinnedClothBlueprintData(const Ref<ADE::SkinnedClothBlueprintDataEntity>& dataEntity)
        : RuntimeDataOf(dataEntity) {}
};
