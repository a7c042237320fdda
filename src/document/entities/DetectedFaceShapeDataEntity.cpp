/*
 * Holds detected face landmarks in a native object, filled either by the caller or from the latest
 * front face result.
 */
#include "document/entities/DetectedFaceShapeDataEntity.h"

#include "document/entities/NativeExchange.h"

namespace ADE {

DetectedFaceShapeDataEntity::DetectedFaceShapeDataEntity()
    : NativeDataEntity(ADE_DetectedFaceShapeDataEntity_New(), "DetectedFaceShapeDataEntity.New") {}

void DetectedFaceShapeDataEntity::Assign(std::uint32_t imageWidth, std::uint32_t imageHeight,
                                         std::span<const Vec2> landmarks) {
    RequireAccepted(
        ADE_DetectedFaceShapeDataEntity_Assign(nativeHandle(), imageWidth, imageHeight, NativeArray(landmarks)),
        "DetectedFaceShapeDataEntity.Assign");
}

// Having no result is an ordinary outcome here, so it is returned for the caller to check instead
// of going through RequireAccepted.
bool DetectedFaceShapeDataEntity::SetWithLastFrontFaceShape() {
    return ADE_DetectedFaceShapeDataEntity_SetWithLastFrontFaceShape(nativeHandle());
}

} // namespace ADE
