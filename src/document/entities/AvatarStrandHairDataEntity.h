#pragma once

#include "document/entities/AvatarAccessoryDataBase.h"
#include "hair/HairSimTypes.h"
#include "hair/RandomWindConfig.h"

#include <optional>

namespace HairSim {
class HairSimPartAsset;
}

namespace ADE {

/// A hair made of simulated strands. Writing one fails unless all its parts are HairSimAuthoredPartAssets.
class AvatarStrandHairDataEntity final : public Framed<"tresh___", 0> {
public:
    void WriteTo(AIO::ABinaryWriter& writer) const override;
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) override;

    HairSim::HairSimType m_type = HairSim::HairSimType::HST_Hair;
    HairSim::EHairSimRootBoneLocation m_root_bone_location = HairSim::EHairSimRootBoneLocation::EHSRBL_Head;
    Vec3 m_root_bone_local_position{0};
    Quat m_root_bone_local_quaternion = engine::kNoRotation;
    Vec3 m_root_bone_local_scale{1};
    Mat4 m_root_bone_bind_pose{1};
    std::vector<Mat4> m_bone_bind_matrix_inverses;
    std::vector<std::shared_ptr<HairSim::HairSimPartAsset>> m_part_assets;
    HairSim::RandomWindConfig m_wind_config;
    std::string m_asset_path;

private:
    void OnDestroy() override;
};

} // namespace ADE

namespace HairSim {

/// What showing a strand hair needs: the render materials of every part. Built by the hair item that holds it, or at
/// once by createFrom.
class AvatarStrandHairData final : public RuntimeDataOf<ADE::AvatarStrandHairDataEntity> {
public:
    explicit AvatarStrandHairData(const Ref<ADE::AvatarStrandHairDataEntity>& dataEntity) : RuntimeDataOf(dataEntity) {}

    /// None for a missing resource or one that does not read, without a message. Otherwise built at once; an error of
    /// that build raises the critical error box.
    static Ref<AvatarStrandHairData> createFrom(const std::optional<Bytes>& resource);

    void ClearRuntimeData() override;

private:
    /// Builds every part in list order; the build ends once the last part's materials exist.
    void StartOwnLoads(const WaitCounterPtr& waitCounter, const ResultBoxPtr& resultBox, bool forceSync) override;
};

} // namespace HairSim
