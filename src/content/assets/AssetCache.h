#pragma once

#include "content/assets/AssetInfo.h"
#include "core/AObject.h"
#include "core/Types.h"

#include <string>

namespace AIO {
class Stream;
}

/// The native table of one AssetInfo per lower-cased asset path.
class AssetInfoTable {
public:
    AssetInfoTable();
    AssetInfoTable(const AssetInfoTable&) = delete;
    ~AssetInfoTable() { Destroy(); }

    TessilHandle nativeHandle() const { return table; }

    void SetAt(const std::string& key, const AssetInfo& info);
    /// From now on the table answers every asset from the package.
    void ForceOnlyStreamingAssets();
    void Destroy();

private:
    TessilHandle table;
};

/// Records which assets came from the resource server, and stores their files. Main thread only.
namespace AssetCache {

inline constexpr const char* CacheVersionFileName = "asset-info";

/// Takes over the last run's table when it was made for the same three values. `complete` runs before this returns.
void AsyncLoadAssetInfoTable(const std::string& appVer, std::uint32_t curVersion, std::uint32_t curVersionCrc,
                             const Action& complete);

/// Null before the first load.
AssetInfoTable* assetInfoTable();
/// The current resource version.
std::uint32_t assetInfoTableVersion();

/// Every asset is looked for in the package first, so the answer does not depend on `path`.
AssetInfo GetAssetInfo(const std::string& path);
void SetAssetInfo(const std::string& path, const AssetInfo& info);
/// What became of a file given to SaveFile. The reason for anything but Stored is in the log.
enum class SaveResult {
    /// The file is fine, but the cache could not keep it.
    NotStored,
    Stored,
    /// The bytes are not the file, and must not be used.
    Damaged,
};
SaveResult SaveFile(const std::string& path, AssetResourceType type, const AIO::Stream& stream);

void Shutdown();

} // namespace AssetCache
