/*
 * Maps an avatar's ids to its folder under the persistent directory, reads the byte fields kept
 * there into one dictionary by store key, and deletes the files of single fields. Every path goes
 * through AvatarFolder, which rejects unusable ids before the file system is touched. A load
 * clears the dictionary, takes the suit's one file apart into its fields, then reads the files of
 * the other fields. Both routes end in Store, which drops empty chunks.
 */
#include "document/AvatarDataCache.h"

#include "content/assets/AssetManager.h"
#include "core/OutsideInput.h"
#include "document/AvatarDataFieldTrait.h"
#include "document/entities/AvatarClothesSuitInstanceDataEntity.h"
#include "io/Utility.h"
#include "wardrobe/AvatarClothesSuitSlotTraits.h"

#include <filesystem>

namespace Fields = AvatarServerFieldHelper;
using ABase::Utility::IsNullOrEmpty;
using AIO::DataChunk;

namespace {

std::string AvatarFolder(const std::string& roleFolder, const std::string& avatarId) {
    // An empty avatar id would name the role's own folder.
    if (!IsPathComponent(roleFolder) || avatarId.empty() || !IsPathComponent(avatarId))
        throw engine::ArgumentError("A role or avatar id cannot name a cache folder.");
    // No separator is added after persistDir(), so that has to end in one. The slash at the end
    // lets callers append a file name directly.
    return AssetManager::persistDir() + "roles/" + roleFolder + "/" + avatarId + "/";
}

void CreateFolder(const std::string& folder) {
    // create_directories also returns false for a folder that exists already, so only the error
    // code tells a failure.
    if (std::error_code error; !std::filesystem::create_directories(folder, error) && error)
        throw engine::IOError("Failed to create " + folder + ": " + error.message());
}

} // namespace

std::string AvatarHelper::GetAvatarFieldCacheDir(const std::string& roleId, const std::string& avatarId,
                                                 bool createIfMissing) {
    // The substitute applies to an empty role id only: avatar "a1" without a role gets
    // roles/_other_role_/a1/.
    std::string folder = AvatarFolder(roleId.empty() ? "_other_role_" : roleId, avatarId);
    if (createIfMissing)
        CreateFolder(folder);
    return folder;
}

std::string AvatarHelper::GetAvatarFieldKeptFile(const std::string& roleId, const std::string& avatarId,
                                                 AvatarServerFieldID field, std::string_view extension) {
    // An engine::Error from the lookup or the creation becomes an empty path, so callers have to
    // test for that.
    try {
        return GetAvatarFieldCacheDir(roleId, avatarId, true) + AvatarServerFieldHelper::GetFieldKey(field) +
               std::string(extension);
    } catch (const engine::Error&) {
        return {};
    }
}

std::string AvatarHelper::GetAvatarDataCacheFilePathName(const std::string& roleId, const std::string& avatarId) {
    return AvatarFolder(roleId, avatarId) + "adata.bytes";
}

std::string AvatarHelper::GetAvatarDataCrcCacheFilePathName(const std::string& roleId, const std::string& avatarId) {
    return AvatarFolder(roleId, avatarId) + "adata_crc.bytes";
}

void AvatarDataCache::Store(const std::string& storeKey, Ref<DataChunk> chunk) {
    if (!IsNullOrEmpty(chunk))
        _LocalCacheDatas->Set(storeKey, std::move(chunk));
}

void AvatarDataCache::LoadCacheFiles(const std::string& roleId, const std::string& avatarId) {
    Clear();
    // Stays outside the try block so that an unusable id reaches the caller as an exception; the
    // dictionary is empty by then.
    const std::string folder = AvatarHelper::GetAvatarFieldCacheDir(roleId, avatarId, false);
    // One try block covers both steps, so a suit file that cannot be parsed also skips the loop
    // over the other fields.
    try {
        CreateFolder(folder);
        const auto suit = MakeRef<DataChunk>(folder + AvatarData::ClothesSuitFieldTrait().cacheFileName());
        if (!IsNullOrEmpty(suit))
            LoadClothesSuitCachedFiles(
                *ABase::Utility::ReadFromFileBytes<ADE::AvatarClothesSuitInstanceDataEntity>(suit));

        for (const auto& field : Fields::allFieldInfo()) {
            if (field && !field->cacheFileName.empty())
                Store(field->storeKeyName, MakeRef<DataChunk>(folder + field->cacheFileName));
        }
    } catch (...) {
        const engine::ErrorReport error = engine::Describe();
        Log::Error("LoadCacheFiles error:{} {}", error.message, error.stack);
    }
}

// Stores the bytes under the same field keys by which the suit's trait looks up what a message
// lacks. Ids and stamps are not stored. Adds to the dictionary without clearing it.
void AvatarDataCache::LoadClothesSuitCachedFiles(const ADE::AvatarClothesSuitInstanceDataEntity& suit) {
    for (const auto& item : AvatarClothesSuitSlotTraits::GetClothesItems(suit)) {
        if (!item)
            continue;
        const AvatarClothesSuitSlotTrait& slot = item->trait();
        Store(Fields::GetFieldKey(slot.afAppItemDataId), item->appClosetItemData());
        Store(Fields::GetFieldKey(slot.afExtraDocDataId), item->extraDocDataChunk());
        Store(Fields::GetFieldKey(slot.afExtraFileId), item->extraFileData());
    }
    Store(Fields::GetFieldKey(AvatarServerFieldID::BodySkinMaskTex), suit.bodySkinMaskTextureBytes());
}

void AvatarDataCache::RemoveCachedFiles(const std::string& roleId, const std::string& avatarId,
                                        std::span<const std::int32_t> fieldIds) {
    if (fieldIds.empty())
        return;
    const std::string folder = AvatarHelper::GetAvatarFieldCacheDir(roleId, avatarId, true);
    for (const std::int32_t id : fieldIds) {
        // The ids are plain integers, so this check has to come before one is used as an index.
        if (!Fields::IsFieldEnumValid(static_cast<AvatarServerFieldID>(id)))
            continue;
        const auto& field = Fields::allFieldInfo()[id];
        if (!field || field->cacheFileName.empty())
            continue;
        const std::string path = folder + field->cacheFileName;
        // A file that does not exist gives false without an error and is passed over; a real
        // failure is logged and the loop goes on.
        if (std::error_code error; !std::filesystem::remove(path, error) && error)
            Log::Error("Failed to remove cache file:{}. message:{}", path, error.message());
    }
}
