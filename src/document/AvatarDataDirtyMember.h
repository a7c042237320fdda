#pragma once

#include "document/AvatarData.h"

namespace AIO {
class ADataChunkAsyncSaver;
}

/// The fields of the main avatar's document that have changed since its last upload, with their new bytes.
/// Main thread only.
class AvatarDataDirtyMember {
public:
    struct DirtyMemberInfo {
        const AvatarDataFieldTrait* fieldTrait = nullptr;
        /// Where the bytes go after the upload; empty for the trait's own cache file.
        std::string localCacheFilePath;
        /// None until the bytes are known.
        Ref<AIO::DataChunk> dataChunk;
    };

    /// While this is set, Add and AddTexture throw InvalidOperationError.
    bool isUploading() const { return _IsUploading; }
    void setIsUploading(bool value) { _IsUploading = value; }

    bool hasDirtyMembers() const { return !_Infos.empty(); }
    bool IsExist(const AvatarDataFieldTrait& trait) const;

    /// Replaces the bytes of a field that is recorded already.
    void Add(const AvatarDataFieldTrait& trait, Ref<AIO::DataChunk> bytes);
    /// A texture's bytes are made when it is uploaded.
    void AddTexture(AvatarData::TextureIndex index);
    /// Makes the bytes of every recorded texture, and calls back once the last has them; at once when none is
    /// recorded. The body's texture is the worn suit's skin mask. A texture that cannot be had keeps no bytes.
    void AsyncFillTextureBytes(const ResultBoxPtr& resultBox, AvatarData& document, Action callback);
    /// In the order in which the fields were first recorded.
    void Foreach(const std::function<void(const DirtyMemberInfo&)>& action) const;
    void Reset() { _Infos.clear(); }

    /// Queues the bytes of every recorded field for the avatar's field cache, at the entry's own path or else as its
    /// field's cache file, and empties the set. Nothing happens for an empty set. Throws ArgumentError, having queued
    /// nothing, when an id cannot name a folder.
    void CollectDirtyFilesToCache(AIO::ADataChunkAsyncSaver& saver, const std::string& roleId,
                                  const std::string& avatarId);
    /// Queues the suit's bytes as its cache file of the avatar. Throws as CollectDirtyFilesToCache.
    static void AddDirtyFileToCache(AIO::ADataChunkAsyncSaver& saver, const AvatarDataFieldTrait& suitTrait,
                                    Ref<AIO::DataChunk> bytes, const std::string& roleId, const std::string& avatarId);

private:
    /// Does nothing when the field is no longer recorded.
    void SetBytes(const AvatarDataFieldTrait& trait, Ref<AIO::DataChunk> bytes, std::string localCacheFilePath);

    std::vector<DirtyMemberInfo> _Infos;
    bool _IsUploading = false;
};
