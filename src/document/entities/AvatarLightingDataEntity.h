#pragma once

#include "document/entities/AvatarAccessoryDataBase.h"

class AvatarLightingData;

namespace ADE {

/// The baked ambient occlusion of a garment, a decoration or a hair.
class AvatarLightingDataEntity final : public Framed<"lgting__", 0> {
public:
    const Ref<TextureDataEntity>& aoTextureData() const { return _AoTextureData; }
    void setAoTextureData(Ref<TextureDataEntity> value) { _AoTextureData = std::move(value); }

    Ref<AvatarLightingData> CreateAccessoryData();

    void WriteTo(AIO::ABinaryWriter& writer) const override;
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) override;

private:
    void OnDestroy() override;

    Ref<TextureDataEntity> _AoTextureData;
};

} // namespace ADE

/// Keeps the ambient-occlusion texture in its texture family.
class AvatarLightingData final : public RuntimeDataOf<ADE::AvatarLightingDataEntity> {
public:
    static constexpr std::int32_t kAoTextureKey = 0;

    explicit AvatarLightingData(const Ref<ADE::AvatarLightingDataEntity>& dataEntity) : RuntimeDataOf(dataEntity) {}

private:
    void StartOwnLoads(const WaitCounterPtr& waitCounter, const ResultBoxPtr& resultBox, bool forceSync) override;
};
