/*
 * Keeps a list of changed fields, one entry for each trait, and carries it through an upload into
 * the cache. Add records a field with its bytes, or a texture without any; AsyncFillTextureBytes
 * supplies those later, Foreach hands the entries out, and CollectDirtyFilesToCache passes the
 * bytes to a saver and empties the list. SetBytes still works while an upload makes Add throw,
 * because it changes existing entries only.
 */
#include "document/AvatarDataDirtyMember.h"

#include "document/AvatarDataCache.h"
#include "document/AvatarDataFieldTrait.h"
#include "document/entities/AvatarClothesSuitInstanceDataEntity.h"
#include "io/ADataChunkAsyncSaver.h"
#include "io/Utility.h"
#include "wardrobe/AvatarClothesSuitInstance.h"

#include <algorithm>

// A field has one trait, so the trait's address stands for the field's id.

bool AvatarDataDirtyMember::IsExist(const AvatarDataFieldTrait& trait) const {
    return std::ranges::find(_Infos, &trait, &DirtyMemberInfo::fieldTrait) != _Infos.end();
}

void AvatarDataDirtyMember::Add(const AvatarDataFieldTrait& trait, Ref<AIO::DataChunk> bytes) {
    if (_IsUploading)
        throw engine::InvalidOperationError("Can be modified when uploading.");
    // A field recorded again keeps its position and its localCacheFilePath; only the bytes are
    // replaced.
    const auto recorded = std::ranges::find(_Infos, &trait, &DirtyMemberInfo::fieldTrait);
    if (recorded == _Infos.end())
        _Infos.push_back({&trait, {}, std::move(bytes)});
    else
        recorded->dataChunk = std::move(bytes);
}

void AvatarDataDirtyMember::AddTexture(AvatarData::TextureIndex index) {
    // The null chunk also discards bytes from an earlier fill, which no longer match the changed
    // texture.
    Add(AvatarData::TextureFieldTraits(index), nullptr);
}

void AvatarDataDirtyMember::AsyncFillTextureBytes(const ResultBoxPtr& resultBox, AvatarData& document,
                                                  Action callback) {
    // Collects traits, not pointers to entries: the list may be emptied or reallocated before an
    // answer arrives, and SetBytes looks the entry up again.
    std::vector<const AvatarDataTexture2DFieldTrait*> recorded;
    for (std::size_t i = 0; i < AvatarData::kTextureCount; ++i) {
        const auto& trait = AvatarData::TextureFieldTraits(static_cast<AvatarData::TextureIndex>(i));
        if (IsExist(trait))
            recorded.push_back(&trait);
    }
    if (recorded.empty())
        return callback();

    // Counted before the first request, so that answers that come at once cannot end the fill early.
    struct Fill {
        std::size_t remaining;
        Action callback;
    };
    // Shared, because answers may come after this call has returned. With three textures recorded
    // the count starts at 3, and the third answer runs the callback.
    const auto fill = std::make_shared<Fill>(Fill{recorded.size(), std::move(callback)});
    const auto answered = [fill] {
        if (--fill->remaining == 0)
            fill->callback();
    };
    for (const AvatarDataTexture2DFieldTrait* trait : recorded) {
        // Answered within the loop, so when only the body's texture is recorded the callback runs
        // before this method returns.
        if (trait->textureIndex == AvatarData::TextureIndex::BodyCurrentTex) {
            const Ref<AvatarClothesSuitInstance>& suit = document.clothesSuitInstance();
            SetBytes(*trait, suit && suit->dataEntity() ? suit->dataEntity()->bodySkinMaskTextureBytes() : nullptr, {});
            answered();
            continue;
        }
        // The answer captures `this`, so the set has to outlive the requests.
        trait->AsyncSaveTextureToBytes(
            resultBox, document, [this, trait, answered](const Ref<AIO::DataChunk>& bytes, const std::string& path) {
                SetBytes(*trait, bytes, path);
                answered();
            });
    }
}

void AvatarDataDirtyMember::SetBytes(const AvatarDataFieldTrait& trait, Ref<AIO::DataChunk> bytes,
                                     std::string localCacheFilePath) {
    const auto recorded = std::ranges::find(_Infos, &trait, &DirtyMemberInfo::fieldTrait);
    if (recorded == _Infos.end())
        return;
    recorded->dataChunk = std::move(bytes);
    recorded->localCacheFilePath = std::move(localCacheFilePath);
}

void AvatarDataDirtyMember::Foreach(const std::function<void(const DirtyMemberInfo&)>& action) const {
    // Goes over a copy, so an action may add entries or reset the set without invalidating the
    // loop.
    for (const DirtyMemberInfo& info : std::vector(_Infos))
        action(info);
}

void AvatarDataDirtyMember::CollectDirtyFilesToCache(AIO::ADataChunkAsyncSaver& saver, const std::string& roleId,
                                                     const std::string& avatarId) {
    if (_Infos.empty())
        return;
    // Resolved before the loop, so that a throw leaves the saver and the entries untouched.
    const std::string folder = AvatarHelper::GetAvatarFieldCacheDir(roleId, avatarId, true);
    for (DirtyMemberInfo& info : _Infos) {
        // The body's skin mask has no file of its own: the suit's file carries it.
        const std::string fileName = info.fieldTrait->cacheFileName();
        if (ABase::Utility::IsNullOrEmpty(info.dataChunk) || (info.localCacheFilePath.empty() && fileName.empty()))
            continue;
        saver.AddFile(std::exchange(info.dataChunk, nullptr),
                      info.localCacheFilePath.empty() ? folder + fileName : info.localCacheFilePath);
    }
    // Also drops the entries that were skipped above, such as a texture whose bytes could not be
    // made.
    Reset();
}

void AvatarDataDirtyMember::AddDirtyFileToCache(AIO::ADataChunkAsyncSaver& saver, const AvatarDataFieldTrait& suitTrait,
                                                Ref<AIO::DataChunk> bytes, const std::string& roleId,
                                                const std::string& avatarId) {
    // The file name is not tested here, so the trait has to be one with a cache file.
    saver.AddFile(std::move(bytes),
                  AvatarHelper::GetAvatarFieldCacheDir(roleId, avatarId, true) + suitTrait.cacheFileName());
}
