#pragma once

#include "document/AvatarServerFieldID.h"
#include "io/DataChunk.h"

#include <span>

namespace ADE {
class AvatarClothesSuitInstanceDataEntity;
}

/// The byte fields of one avatar as the local cache has them. Their checksums tell the server what it need not send.
/// Main thread only.
class AvatarDataCache {
public:
    /// By store key; never an empty chunk. Always the same dictionary, which a request may share.
    std::shared_ptr<const AIO::ADataChunkDictionary> cachedDataChunks() const { return _LocalCacheDatas; }
    void Clear() { _LocalCacheDatas->Clear(); }

    /// Reads the avatar's folder. A failure is logged and leaves what was read until then. Throws ArgumentError, and
    /// touches no file, for an id that cannot name a folder.
    void LoadCacheFiles(const std::string& roleId, const std::string& avatarId);
    void LoadClothesSuitCachedFiles(const ADE::AvatarClothesSuitInstanceDataEntity& suit);

    /// Deletes the files of those fields that have one of their own. Throws like LoadCacheFiles.
    static void RemoveCachedFiles(const std::string& roleId, const std::string& avatarId,
                                  std::span<const std::int32_t> fieldIds);

private:
    void Store(const std::string& storeKey, Ref<AIO::DataChunk> chunk);

    std::shared_ptr<AIO::ADataChunkDictionary> _LocalCacheDatas = std::make_shared<AIO::ADataChunkDictionary>();
};

/// Where an avatar is cached. Each throws ArgumentError for an id that is not one plain path component. Any thread.
namespace AvatarHelper {

/// Ends in a slash. Avatars without a role share one role folder. Throws ArgumentError for an empty avatar id or an id
/// that is not a path component, and IOError when the folder cannot be created.
std::string GetAvatarFieldCacheDir(const std::string& roleId, const std::string& avatarId, bool createIfMissing);
/// The file beside the avatar's fields that keeps what is worked out from `field`: the field's key and `extension`.
/// Empty, and nothing is created, for an avatar that has no cache.
std::string GetAvatarFieldKeptFile(const std::string& roleId, const std::string& avatarId, AvatarServerFieldID field,
                                   std::string_view extension);
std::string GetAvatarDataCacheFilePathName(const std::string& roleId, const std::string& avatarId);
std::string GetAvatarDataCrcCacheFilePathName(const std::string& roleId, const std::string& avatarId);

} // namespace AvatarHelper
