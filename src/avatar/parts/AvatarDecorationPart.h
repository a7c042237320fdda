#pragma once

#include "avatar/parts/AvatarPart.h"
#include "avatar/parts/DecorationModel.h"
#include "avatar/parts/FollowingLayers.h"
#include "document/WearableTypes.h"

#include <array>

/// The accessories of the avatar's suit. One that has clips plays them on a layer "Decoration<slot>" of the animator.
class AvatarDecorationPart final : public AvatarPart {
public:
    AvatarPartType partType() const override { return AvatarPartType::Decoration; }
    void BuildMesh(const Handle<AvatarEx>& avatarEx, AvatarUseCase useCase) override;
    void DestroyMesh() override;

    /// Empties a slot of ClothesSuitDecorationIndex. The layers stay until the last accessory goes.
    void RemoveOne(int slotIndex);

private:
    struct DecorationPart {
        DecorationModel model;
        /// None in an empty slot.
        Ref<AvatarDecorationData> data;
    };

    void BuildOneInternal(int slot);
    void CreateAnimatonOne(int slot);

    std::array<DecorationPart, ClothesSuitDecorationIndex::Num> _DecorationParts;
    FollowingLayers m_layers;
};
