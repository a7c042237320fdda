#pragma once

#include <cstdint>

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

} // namespace AModules::SkinMaskTexGenerator
