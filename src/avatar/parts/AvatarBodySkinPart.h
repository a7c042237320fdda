#pragma once

#include "avatar/parts/AvatarPart.h"

namespace ADE {
class MeshDataEntity;
}

/// The body below the neck seam, fitted to the head part, whose neck it also gives its material.
class AvatarBodySkinPart final : public AvatarPart {
public:
    AvatarPartType partType() const override { return AvatarPartType::BodySkin; }
    void BuildMesh(const Handle<AvatarEx>& avatarEx, AvatarUseCase useCase) override;
    void DestroyMesh() override;

    /// Gives a material that has lost its texture the document's body texture.
    void CheckBodyTexture();

private:
    void SetUpMaterial();

    Handle<engine::Material> _BaseMaterial;
    Ref<ADE::MeshDataEntity> _StandardBodySkinMeshData;
};
