/*
 * Hands skeletons, meshes and layer lists to the native mask generator, which holds all the state
 * of a pass. Entities cross over as serialized chunks, each a temporary that lives until the end
 * of the statement and so outlasts the native call that reads it.
 */
#include "avatar/SkinMaskTexGenerator.h"

#include "document/entities/MeshDataEntity.h"
#include "document/entities/SkeletonDataEntity.h"
#include "io/ASerialization.h"
#include "tessil/api/wardrobe.h"

namespace AModules::SkinMaskTexGenerator {

using AIO::ASerialization::SaveToDataChunk;

void ResetForClothesMask(const ADE::SkeletonDataEntity& skeleton) {
    AModules_SkinMaskTexGenerator_ResetForClothesMask(SaveToDataChunk(&skeleton)->nativeHandle());
}

void AddClothesData(std::uint32_t layerId, const ADE::MeshDataEntity& mesh, std::uint32_t skinOverlayMask) {
    // Bit 0 of the overlay mask also travels as a flag of its own: a mask of 5 gives true, 4 gives
    // false.
    const bool hasClothAnimation = (skinOverlayMask & 1) != 0;
    AModules_SkinMaskTexGenerator_AddClothesData(layerId, SaveToDataChunk(&mesh)->nativeHandle(), skinOverlayMask,
                                                 hasClothAnimation);
}

void ClearClothesMaskGenerator() {
    AModules_SkinMaskTexGenerator_ClearClothesMaskGenerator();
}

bool BeginVisibility(std::uint32_t targetLayer, std::span<const std::uint32_t> upperLayers, const std::string& keptIn) {
    // The span goes over as pointer and count. An empty `keptIn` becomes a null pointer, not an
    // empty string.
    return AModules_SkinMaskTexGenerator_BeginVisibility(targetLayer, upperLayers.data(),
                                                         static_cast<std::uint32_t>(upperLayers.size()),
                                                         keptIn.empty() ? nullptr : keptIn.c_str());
}

bool BegunFinished() {
    return AModules_SkinMaskTexGenerator_IsBegunFinished();
}

} // namespace AModules::SkinMaskTexGenerator
