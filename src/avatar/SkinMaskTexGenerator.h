#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace ADE {
class MeshDataEntity;
class SkeletonDataEntity;
} // namespace ADE

/// Holds the garments from which AvatarClothesSuitInstance::UpdateClothesMaskTexture works out what covers what. There
/// is one for the whole process, so a pass runs from its reset to its clear in one go. Main thread only.
namespace AModules::SkinMaskTexGenerator {

/// Forgets all garments; the next ones are posed on this skeleton.
void ResetForClothesMask(const ADE::SkeletonDataEntity& skeleton);
/// Copies the mesh.
void AddClothesData(std::uint32_t layerId, const ADE::MeshDataEntity& mesh, std::uint32_t skinOverlayMask);
void ClearClothesMaskGenerator();
/// Begins on tessil's threads what a later UpdateClothesMaskTexture of the layer under the upper ones, with the same
/// garments and skeleton, finds hidden, unless `keptIn` keeps it. A reset to the same skeleton keeps the layers that
/// are added again unchanged. False when `keptIn` keeps it.
bool BeginVisibility(std::uint32_t targetLayer, std::span<const std::uint32_t> upperLayers, const std::string& keptIn);
/// Whether every bake begun by BeginVisibility and not yet taken has finished, so that the mask that takes it does not
/// wait for it.
bool BegunFinished();

} // namespace AModules::SkinMaskTexGenerator
