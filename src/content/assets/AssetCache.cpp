/*
 * Keeps one global native table of asset records and the resource version it was loaded for, and
 * hands asset files to the native cache for saving. AsyncLoadAssetInfoTable has to come first, and
 * after AssetManager::Initialize, which sets the folder it uses. SetAssetInfo then writes to that
 * table, while GetAssetInfo reads only the version.
 */
#include "content/assets/AssetCache.h"

#include "content/assets/AssetManager.h"
#include "io/Stream.h"
#include "tessil/api/assets.h"

#include <filesystem>

AssetInfoTable::AssetInfoTable() : table(AssetInfoTable_Create()) {
    if (!table)
        throw engine::OutOfMemoryError("AssetInfoTable.New");
}

void AssetInfoTable::SetAt(const std::string& key, const AssetInfo& info) {
    AssetInfoTable_SetAt(table, key.c_str(), {info.ver, info.crc, info.len, info.loc});
}

void AssetInfoTable::ForceOnlyStreamingAssets() {
    AssetInfoTable_ForceOnlyStreamingAssets(table);
}

void AssetInfoTable::Destroy() {
    // The handle is nulled as it is freed, so the destructor does nothing after an explicit
    // Destroy.
    if (table)
        AssetInfoTable_Destroy(std::exchange(table, nullptr));
}

namespace AssetCache {

namespace {

struct State {
    std::unique_ptr<AssetInfoTable> _AssetInfoTable;
    std::uint32_t _AssetInfoTableVersion = 0;
};

} // namespace

void AsyncLoadAssetInfoTable(const std::string& appVer, std::uint32_t curVersion, std::uint32_t curVersionCrc,
                             const Action& complete) {
    State& state = Global<State>();
    state._AssetInfoTableVersion = curVersion;
    // Frees the table of an earlier load, so a pointer from assetInfoTable() must not be kept
    // across loads.
    state._AssetInfoTable = std::make_unique<AssetInfoTable>();
    const std::string& folder = AssetManager::persistDir();
    std::filesystem::create_directories(folder);

    TessilHandle table = state._AssetInfoTable->nativeHandle();
    if (!AssetCache_InitializeWithLastCacheAssetInfoTable(table, folder.c_str(), CacheVersionFileName, appVer.c_str(),
                                                          curVersion, curVersionCrc))
        AssetCache_SetMergedAssetInfoTable(table, nullptr);
    if (complete)
        complete();
}

AssetInfoTable* assetInfoTable() {
    return Global<State>()._AssetInfoTable.get();
}

std::uint32_t assetInfoTableVersion() {
    return Global<State>()._AssetInfoTableVersion;
}

// Only the version is filled in; the rest keeps its defaults. Version 7 gives crc 0, len 100 and
// loc Package, whatever SetAssetInfo has recorded.
AssetInfo GetAssetInfo(const std::string& /*path*/) {
    return {.ver = assetInfoTableVersion()};
}

void SetAssetInfo(const std::string& path, const AssetInfo& info) {
    Require(assetInfoTable(), "The asset-info table").SetAt(path, info);
}

SaveResult SaveFile(const std::string& path, AssetResourceType type, const AIO::Stream& stream) {
    switch (
        AssetCache_SaveFile(path.c_str(), AssetManager::GetAssetFilePostfixName(type).c_str(), stream.natvieHandle())) {
    case TessilCacheSave_Stored: return SaveResult::Stored;
    case TessilCacheSave_Damaged: return SaveResult::Damaged;
    // Any other native code counts as not stored, which leaves the bytes usable.
    default: return SaveResult::NotStored;
    }
}

void Shutdown() {
    if (assetInfoTable())
        AssetCache_Shutdown();
}

} // namespace AssetCache
