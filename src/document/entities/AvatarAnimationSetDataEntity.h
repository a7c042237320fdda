/*
 * Declares an entity that shares its clips through a public vector and is stored under an
 * eight-character tag as version 0.
 */
#pragma once

#include "document/entities/AvatarAccessoryDataEntityBase.h"

class VNAnimationClip;

namespace ADE {

/// A set of skeletal animation clips.
class AvatarAnimationSetDataEntity final : public Framed<"anclarda", 0> {
public:
    void WriteTo(AIO::ABinaryWriter& writer) const override;
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) override;

    std::vector<Ref<VNAnimationClip>> clips;

private:
    void OnDestroy() override;
};

} // namespace ADE
