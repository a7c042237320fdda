#include "document/AvatarDataDirtyMember.h"

#include "document/AvatarDataCache.h"
#include "document/AvatarDataFieldTrait.h"
#include "io/ADataChunkAsyncSaver.h"
#include "io/Utility.h"

#include <algorithm>

// A field has one trait, so the trait's address stands for the field's id.

bool AvatarDataDirtyMember::IsExist(const AvatarDataFieldTrait& trait) const {
    return std::ranges::find(_Infos, &trait, &DirtyMemberInfo::fieldTrait) != _Infos.end();
}

void AvatarDataDirtyMember::Add(const AvatarDataFieldTrait& trait, Ref<AIO::DataChunk> bytes) {
    if (_IsUploading)
        throw engine::InvalidOperationError("Can be modified when uploading.");
    const auto recorded = std::ranges::find(_Infos, &trait, &DirtyMemberInfo::fieldTrait);
    if (recorded == _Infos.end())
        _Infos.push_back({&trait, {}, std::move(bytes)});
    else
        recorded->dataChunk = std::move(bytes);
}

void AvatarDataDirtyMember::AddTexture(AvatarData::TextureIndex index) {
    Add(AvatarData::TextureFieldTraits(index), nullptr);
}

void AvatarDataDirtyMember::Foreach(const std::function<void(const DirtyMemberInfo&)>& action) const {
    for (const DirtyMemberInfo& info : std::vector(_Infos))
        action(info);
}

void AvatarDataDirtyMember::CollectDirtyFilesToCache(AIO::ADataChunkAsyncSaver& saver, const std::string& roleId,
                                                     const std::string& avatarId) {
    if (_Infos.empty())
        return;
    const std::string folder = AvatarHelper::GetAvatarFieldCacheDir(roleId, avatarId, true);
    for (DirtyMemberInfo& info : _Infos) {
        // The body's skin mask has no file of its own: the suit's file carries it.
        const std::string fileName = info.fieldTrait->cacheFileName();
        if (ABase::Utility::IsNullOrEmpty(info.dataChunk) || (info.localCacheFilePath.empty() && fileName.empty()))
            continue;
        saver.AddFile(std::exchange(info.dataChunk, nullptr),
                      info.localCacheFilePath.empty() ? folder + fileName : info.localCacheFilePath);
    }
    Reset();
}

void AvatarDataDirtyMember::AddDirtyFileToCache(AIO::ADataChunkAsyncSaver& saver, const AvatarDataFieldTrait& suitTrait,
                                                Ref<AIO::DataChunk> bytes, const std::string& roleId,
                                                const std::string& avatarId) {
    saver.AddFile(std::move(bytes),
                  AvatarHelper::GetAvatarFieldCacheDir(roleId, avatarId, true) + suitTrait.cacheFileName());
}
