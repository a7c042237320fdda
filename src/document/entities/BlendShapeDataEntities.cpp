/*
 * Fills two native containers, one for the vertex offsets of blend shapes and one for their
 * pictures, and mirrors a summary of each in subtractInfo. Both classes work alike: the
 * constructor creates the native object, AddShape passes one shape on and refreshes the summary,
 * and OnPostRead refreshes it after a read.
 */
#include "document/entities/BlendShapeDataEntities.h"

#include "document/entities/NativeExchange.h"
#include "engine/base/NameHash.h"

namespace ADE {

BlendShapeMeshDataEntity::BlendShapeMeshDataEntity()
    : NativeDataEntity(ADE_BlendShapeMeshDataEntity_New(), "BlendShapeMeshDataEntity.New") {}

// The name crosses over only as a hash cast to 32 bits, so shapes are told apart by that number
// and not by their text.
void BlendShapeMeshDataEntity::AddShape(std::uint32_t vertexCount, const Shape& shape) {
    RequireAccepted(ADE_BlendShapeMeshDataEntity_AddShape(
                        nativeHandle(), vertexCount, static_cast<std::uint32_t>(engine::NameHash(shape.name)),
                        NativeArray(shape.indices), NativeArray(shape.deltaPositions), NativeArray(shape.deltaNormals),
                        NativeArray(shape.deltaTangents)),
                    "BlendShapeMeshDataEntity.AddShape");
    UpdateSubstractInfo();
}

void BlendShapeMeshDataEntity::UpdateSubstractInfo() {
    ADE_BlendShapeMeshDataEntity_GetSubtractInfo(nativeHandle(), &subtractInfo);
}

BlendShapeTextureDataEntity::BlendShapeTextureDataEntity()
    : NativeDataEntity(ADE_BlendShapeTextureDataEntity_New(), "BlendShapeTextureDataEntity.New") {}

void BlendShapeTextureDataEntity::AddShape(std::string_view name, Vec4 area, std::uint32_t width, std::uint32_t height,
                                           std::span<const Color32> pixels) {
    // The address of x stands for the whole area, which relies on the four components lying one
    // after another in memory.
    RequireAccepted(ADE_BlendShapeTextureDataEntity_AddShape(nativeHandle(),
                                                             static_cast<std::uint32_t>(engine::NameHash(name)),
                                                             &area.x, width, height, NativeArray(pixels)),
                    "BlendShapeTextureDataEntity.AddShape");
    UpdateSubstractInfo();
}

void BlendShapeTextureDataEntity::UpdateSubstractInfo() {
    ADE_BlendShapeTextureDataEntity_GetSubtractInfo(nativeHandle(), &subtractInfo);
}

} // namespace ADE
