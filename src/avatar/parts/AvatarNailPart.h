#pragma once

#include "avatar/parts/AvatarPart.h"

/// The nails, shown only while the worn suit has a product for them. A replacement suit does not change them.
class AvatarNailPart final : public AvatarPart {
public:
    AvatarPartType partType() const override { return AvatarPartType::Nail; }
    void BuildMesh(const Handle<AvatarEx>& avatarEx, AvatarUseCase useCase) override;
    void DestroyMesh() override;
};
