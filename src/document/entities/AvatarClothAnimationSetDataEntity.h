#pragma once

#include "document/entities/AvatarAccessoryDataEntityBase.h"
#include "document/entities/ISavingState.h"
#include "tessil/api/data_records.h"

#include <map>
#include <optional>

namespace ADE {

/// The baked motion of a garment: one clip for each animator state.
class AvatarClothAnimationSetDataEntity final : public NativeDataEntity, public ISavingState {
public:
    using ClipInfo = ADE_ClothClipInfo;

    AvatarClothAnimationSetDataEntity();
    /// Adds a reference of its own.
    explicit AvatarClothAnimationSetDataEntity(TessilHandle handle);
    ~AvatarClothAnimationSetDataEntity() override;

    /// `displacements` holds, frame after frame, how far each of the garment's vertices lies from its rest position.
    void AddClip(std::string_view stateName, std::uint32_t vertexCount, std::span<const Vec3> displacements);

    /// By the hash of the clip's name; read once and kept.
    const std::map<std::uint32_t, ClipInfo>& clipInfos();
    int clipCount() { return static_cast<int>(clipInfos().size()); }

    void IncSaveProtect() override { ++_SavingCount; }
    /// Giving back the last protection frees the clips, whoever else uses them.
    void DecSaveProtect() override;

private:
    void ReleaseNative();
    void OnDestroy() override;

    std::optional<std::map<std::uint32_t, ClipInfo>> _ClipInfos;
    int _SavingCount = 0;
};

} // namespace ADE
