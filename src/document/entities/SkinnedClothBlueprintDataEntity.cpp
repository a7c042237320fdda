/*
 * Hands a garment's cloth contents to the native library and keeps a copy of the counts that the
 * library then reports.
 */
#include "document/entities/SkinnedClothBlueprintDataEntity.h"

#include "document/entities/NativeExchange.h"

namespace ADE {

SkinnedClothBlueprintDataEntity::SkinnedClothBlueprintDataEntity()
    : NativeDataEntity(ADE_SkinnedClothBlueprintDataEntity_New(), "SkinnedClothBlueprintDataEntity.New") {}

void SkinnedClothBlueprintDataEntity::Assign(const ADE_SkinnedClothBlueprintContents& contents) {
    RequireAccepted(ADE_SkinnedClothBlueprintDataEntity_Assign(nativeHandle(), &contents),
                    "SkinnedClothBlueprintDataEntity.Assign");
    // The copy would otherwise still hold the counts from before the assignment.
    UpdateSubstractInfo();
}

void SkinnedClothBlueprintDataEntity::UpdateSubstractInfo() {
    ADE_SkinnedClothBlueprintDataEntity_GetSubtractInfo(nativeHandle(), &subtractInfo);
}

} // namespace ADE
