#pragma once

#include "content/assets/AssetReference.h"

namespace AIO {
enum class ResourcePlatform : std::int32_t;
}

/// How much a collection frees: unused assets from Trivial up, and the native library's spare memory from Medium up.
enum class GCLevel { None = -1, Trivial, Medium, Heavy };

/// The application's folders and URLs, and the asset files of the package and the resource server. Main thread only,
/// but for the folders and the platform, which do not change after Initialize.
namespace AssetManager {

/// Once per process, after the built-in configuration was read.
void Initialize();

// Each folder ends in a slash.
const std::string& appDataDir();
const std::string& persistDir();
const std::string& streamingAssetsDir();
/// Where the asset files lie inside the package.
const std::string& streamingAssetsPrefixDir();
const std::string& tmpDir();

AIO::ResourcePlatform resourcePlatform();
const std::string& resourcePlatformName();

const std::string& resServerUrl();
void setResServerUrl(std::string url);
/// The URL of the server configuration, when the host has given one.
const std::string& appInfoUrl();
void setAppInfoUrl(std::string url);

/// Starts or joins the load of one file; the case of `path` does not matter. A packaged file calls back before this
/// returns. The reference comes without a grab. Throws ArgumentError for a path that would leave the package.
AssetReferencePtr AsyncLoadAssetBundle(std::string_view path, AssetResourceType type, AssetCallback callback);
AssetReferencePtr AsyncLoadAssetBundle(std::string_view path, AssetCallback callback);

/// Releases the reference in `slot` and empties the slot.
void UnGrabAsset(AssetReferencePtr& slot);

/// With `delay` the collection runs from a later Update, together with the others that are asked for until then.
void GarbageCollection(GCLevel level, bool delay);
void Update();
/// Unloads every asset and every bundle.
void Shutdown();

std::string GetRemoteFileURLByVer(std::string_view relativePath, AssetResourceType type, std::uint32_t version);
std::string GetAssetFilePostfixName(AssetResourceType type);

} // namespace AssetManager
