/*
 * Wraps a native set of cloth clips: clips are added under the hash of a state name, and their
 * descriptions are read back on demand into a cached map. The destructor, OnDestroy and the last
 * DecSaveProtect all free the set through ReleaseNative.
 */
#include "document/entities/AvatarClothAnimationSetDataEntity.h"

#include "document/entities/NativeExchange.h"
#include "engine/base/NameHash.h"

namespace ADE {
namespace {

constexpr const char* kCreationFailure = "AvatarClothAnimationSetDataEntity.New";

} // namespace

AvatarClothAnimationSetDataEntity::AvatarClothAnimationSetDataEntity()
    : NativeDataEntity(ADE_AvatarClothAnimationSetDataEntity_New(), kCreationFailure) {}

AvatarClothAnimationSetDataEntity::AvatarClothAnimationSetDataEntity(TessilHandle handle)
    : NativeDataEntity(handle, kCreationFailure) {
    // The base takes over one reference, so this adds the one it will give back and leaves the
    // caller's intact.
    RefNative(handle);
}

AvatarClothAnimationSetDataEntity::~AvatarClothAnimationSetDataEntity() {
    ReleaseNative();
}

void AvatarClothAnimationSetDataEntity::AddClip(std::string_view stateName, std::uint32_t vertexCount,
                                                std::span<const Vec3> displacements) {
    RequireAccepted(ADE_AvatarClothAnimationSetDataEntity_AddClip(
                        nativeHandle(), vertexCount, static_cast<std::uint32_t>(engine::NameHash(stateName)),
                        NativeArray(displacements)),
                    "AvatarClothAnimationSetDataEntity.AddClip");
    // Makes the next clipInfos() read the new clip too; a map reference handed out earlier ends
    // here.
    _ClipInfos.reset();
}

const std::map<std::uint32_t, ADE_ClothClipInfo>& AvatarClothAnimationSetDataEntity::clipInfos() {
    if (_ClipInfos)
        return *_ClipInfos;
    _ClipInfos.emplace();
    if (nativeHandle()) {
        // The first call, without a buffer, only asks for the count that sizes the second.
        const std::uint32_t count = ADE_AvatarClothAnimationSetDataEntity_GetInfo(nativeHandle(), nullptr, 0);
        std::vector<ClipInfo> clips(count);
        ADE_AvatarClothAnimationSetDataEntity_GetInfo(nativeHandle(), clips.data(), count);
        for (const ClipInfo& clip : clips)
            _ClipInfos->emplace(clip.nameHash, clip);
    }
    return *_ClipInfos;
}

void AvatarClothAnimationSetDataEntity::DecSaveProtect() {
    // Two IncSaveProtect calls need two of these: 2 to 1 keeps the clips, 1 to 0 frees them.
    if (--_SavingCount <= 0)
        ReleaseNative();
}

void AvatarClothAnimationSetDataEntity::ReleaseNative() {
    if (nativeHandle())
        ADE_AvatarClothAnimationSetDataEntity_Clear(nativeHandle());
    NativeDataEntity::OnDestroy();
}

void AvatarClothAnimationSetDataEntity::OnDestroy() {
    ReleaseNative();
}

} // namespace ADE
