/*
 * Reads and writes the stored record of a strand hair and builds or clears the runtime data of its
 * parts. The entity holds the parts as shared objects, and the runtime class reaches them through
 * dataEntity() instead of keeping a list of its own. createFrom goes the whole way from bytes to a
 * built hair, while StartOwnLoads covers just the parts. ClearRuntimeData drops what the parts
 * have built but leaves them in the entity, whereas the entity's OnDestroy empties the list.
 */
#include "document/entities/AvatarStrandHairDataEntity.h"

#include "core/WaitCounter.h"
#include "hair/HairSimPartAsset.h"
#include "io/ABinaryReader.h"
#include "io/ABinaryWriter.h"
#include "io/Utility.h"

namespace ADE {

// The order of these writes is the format: ReadFrom takes the fields back in the same order with
// nothing between them to resynchronise on, so a change here needs the same change there.
void AvatarStrandHairDataEntity::WriteTo(AIO::ABinaryWriter& writer) const {
    writer.Write(latestVersion());
    writer.Write(static_cast<std::int32_t>(m_type));
    writer.Write(static_cast<std::int32_t>(m_root_bone_location));
    writer.Write(m_root_bone_local_position);
    writer.Write(m_root_bone_local_quaternion);
    writer.Write(m_root_bone_local_scale);
    writer.Write(m_root_bone_bind_pose);
    writer.Write(m_bone_bind_matrix_inverses);
    writer.WriteCount(m_part_assets.size());
    for (const auto& part : m_part_assets)
        Require(part, "A hair part").WriteTo(writer);
    m_wind_config.WriteTo(writer);
    writer.Write(m_asset_path);
}

void AvatarStrandHairDataEntity::ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& /*header*/) {
    // std::cmp_greater compares by value even if one side is signed and the other unsigned. A
    // record from a newer version ends here without an exception, and the fields keep the values
    // they had.
    if (std::cmp_greater(reader.ReadInt32(), latestVersion()))
        return;
    m_type = static_cast<HairSim::HairSimType>(reader.ReadInt32());
    m_root_bone_location = static_cast<HairSim::EHairSimRootBoneLocation>(reader.ReadInt32());
    m_root_bone_local_position = reader.ReadVector3();
    m_root_bone_local_quaternion = reader.ReadQuaternion();
    m_root_bone_local_scale = reader.ReadVector3();
    m_root_bone_bind_pose = reader.ReadMatrix4x4();
    m_bone_bind_matrix_inverses = reader.ReadMatrix4x4Array();

    // A part takes far more than this, even when all its arrays are empty.
    constexpr std::size_t kSmallestPart = 64;
    // In a fresh entity the new entries are null until the loop fills them. If reading one part
    // throws, those after it stay null, one reason why the loops below test each part.
    m_part_assets.resize(reader.ReadCount(kSmallestPart));
    for (auto& part : m_part_assets)
        part = HairSim::HairSimPartAsset::ReadFrom(reader);
    m_wind_config.ReadFrom(reader);
    m_asset_path = reader.ReadString();
}

void AvatarStrandHairDataEntity::OnDestroy() {
    Framed::OnDestroy();
    // The member is emptied before any part is destroyed, so a second call finds nothing to do.
    // The loop keeps the old list alive until it ends.
    for (const auto& part : std::exchange(m_part_assets, {})) {
        if (part)
            part->OnDestroy();
    }
}

} // namespace ADE

namespace HairSim {

Ref<AvatarStrandHairData> AvatarStrandHairData::createFrom(const std::optional<Bytes>& resource) {
    if (!resource)
        return nullptr;
    Ref<ADE::AvatarStrandHairDataEntity> entity;
    try {
        entity = ABase::Utility::ReadFromFileBytes<ADE::AvatarStrandHairDataEntity>(ByteView(*resource));
    } catch (...) {
        return nullptr;
    }
    Ref<AvatarStrandHairData> data = MakeRef<AvatarStrandHairData>(entity);
    // Passing no completion asks for a build in place, so the box can be checked for errors
    // straight after the call.
    const auto resultBox =
        std::make_shared<AAsyncRequest::AsyncResultBox>(AAsyncRequest::AsyncResultBox::ErrorActionType::QuitApp);
    data->AsyncBuildRuntimeData(resultBox, nullptr);
    resultBox->CheckAndProcessError();
    return data;
}

void AvatarStrandHairData::StartOwnLoads(const WaitCounterPtr& waitCounter, const ResultBoxPtr& resultBox,
                                         bool forceSync) {
    const Ref<ADE::AvatarStrandHairDataEntity>& entity = dataEntity();
    if (!entity)
        return;
    // Walks a copy of the list, which keeps the parts alive and the loop valid even if the
    // entity's own list changes while a part is building.
    for (const std::shared_ptr<HairSimPartAsset>& part : std::vector(entity->m_part_assets)) {
        if (!part)
            continue;
        if (forceSync) {
            part->AsyncBuildRuntimeData(resultBox, nullptr);
            continue;
        }
        // The completion holds the counter; what the counter completes is skipped once this build is over.
        waitCounter->AddWaitCount();
        // The count goes up before this call, so a part that completes inside it still finds its
        // own wait to remove.
        part->AsyncBuildRuntimeData(resultBox, [waitCounter] { waitCounter->RemoveWaitCount(); });
    }
}

void AvatarStrandHairData::ClearRuntimeData() {
    if (const Ref<ADE::AvatarStrandHairDataEntity>& entity = dataEntity()) {
        for (const std::shared_ptr<HairSimPartAsset>& part : std::vector(entity->m_part_assets)) {
            if (part)
                part->ClearRuntimeData();
        }
    }
    RuntimeDataOf::ClearRuntimeData();
}

} // namespace HairSim
