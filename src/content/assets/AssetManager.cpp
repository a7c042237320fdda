/*
 * Keeps one shared reference per asset path for everyone who asks, and works out the folders, file
 * names and server URLs that assets use. Initialize comes first, since the folders are empty
 * before it. Loading finds or makes the reference in a global map; releasing, collection and
 * shutdown take it out again. Collection runs at once or, if delayed, from Update.
 */
#include "content/assets/AssetManager.h"

#include "content/assets/AssetCache.h"
#include "content/assets/AssetTable.h"
#include "content/assets/BasicResourceBundle.h"
#include "core/ConfigManager.h"
#include "core/OutsideInput.h"
#include "engine/assets/AssetKind.h"
#include "engine/base/Time.h"
#include "engine/platform/Application.h"
#include "engine/scene/Node.h"
#include "hair/HairColorParamTable.h"
#include "io/FileInfo.h"
#include "render/ARenderSystem.h"
#include "render/OITManager.h"
#include "tessil/api/core.h"

#include <algorithm>

namespace AssetManager {

namespace {

struct State {
    AIO::ResourcePlatform _ResourcePlatform = AIO::ResourcePlatform::Any;
    std::string _ResourcePlatformName;
    std::string _AppInfoUrl;
    std::string _ResServerUrl;
    std::string _AppDataDir;
    std::string _StreamingAssetsDir;
    std::string _StreamingPrefixDir;
    std::string _PersistDir;
    std::string _TmpDir;
    std::map<std::string, AssetReferencePtr> _AssetMap;
    // The greatest level asked for with a delay and not yet run; None when nothing waits.
    GCLevel _GCLevel = GCLevel::None;
    std::int32_t _GCFrameID = 0;
};

State& state() {
    return Global<State>();
}

/// Asset paths carry ids that came from the servers.
std::string ToKey(std::string_view path) {
    // Checks each part between slashes: "Hair/A01" is checked as "Hair" and "A01" and becomes the
    // key "hair/a01". Because of the <=, an empty path or a trailing slash still yields an empty
    // part to check.
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (!IsPathComponent(path.substr(start, end - start)))
            throw engine::ArgumentError(fmt::format("Not an asset path: {}", path));
        start = end + 1;
    }
    std::string key(path);
    std::ranges::transform(key, key.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
    return key;
}

/// A reference that has been replaced leaves its successor alone.
void Forget(const AssetReferencePtr& reference) {
    const auto entry = state()._AssetMap.find(reference->assetPath());
    if (entry != state()._AssetMap.end() && entry->second == reference)
        state()._AssetMap.erase(entry);
}

void CollectUnusedAssets() {
    // Walks a copy, because Forget erases from the map.
    for (const auto& [path, reference] : std::map(state()._AssetMap)) {
        if (reference->isNotUsed()) {
            reference->DestroyAsset();
            Forget(reference);
        }
    }
}

} // namespace

void Initialize() {
    const ConfigManager::RPPlatformData& config = ConfigManager::instance().runtimePlatformData();
    State& s = state();
    s._StreamingPrefixDir = config.companyPathName + "kolmar/";
    s._PersistDir = engine::Application::persistentDataPath() + "/" + config.companyPathName + config.persistPart;
    s._StreamingAssetsDir =
        engine::Application::streamingAssetsPath() + "/" + config.companyPathName + config.streamingAssetsPart;
    s._AppDataDir = engine::Application::dataPath() + "/";
    // Appended without a slash, so persistPart has to end with one.
    s._TmpDir = s._PersistDir + "tmp/";

    // The platform chosen below holds for Android alone, so a build for any other has to stop
    // here.
    static_assert(engine::Application::platform() == engine::RuntimePlatform::Android);
    s._ResourcePlatform = AIO::ResourcePlatform::AndroidGL3;
    s._ResourcePlatformName = ARenderSystem::resourcePlatformNames.at(static_cast<std::size_t>(s._ResourcePlatform));
    // On Android the folder's path is also its URL.
    if (s._ResServerUrl.empty())
        s._ResServerUrl = s._StreamingAssetsDir;

    engine::RegisterAssetKind(BasicResourceBundle::kTypeName, {BasicResourceBundle::Load});
    engine::RegisterAssetKind(AssetTable::kTypeName, {AssetTable::Load});
    engine::RegisterAssetKind(HairColorParamTable::kTypeName, {HairColorParamTable::Load});
}

const std::string& appDataDir() {
    return state()._AppDataDir;
}
const std::string& persistDir() {
    return state()._PersistDir;
}
const std::string& streamingAssetsDir() {
    return state()._StreamingAssetsDir;
}
const std::string& streamingAssetsPrefixDir() {
    return state()._StreamingPrefixDir;
}
const std::string& tmpDir() {
    return state()._TmpDir;
}
AIO::ResourcePlatform resourcePlatform() {
    return state()._ResourcePlatform;
}
const std::string& resourcePlatformName() {
    return state()._ResourcePlatformName;
}
const std::string& resServerUrl() {
    return state()._ResServerUrl;
}
// The URL has to end with a slash, since GetRemoteFileURLByVer appends to it directly. One set
// before Initialize is kept.
void setResServerUrl(std::string url) {
    state()._ResServerUrl = std::move(url);
}
const std::string& appInfoUrl() {
    return state()._AppInfoUrl;
}
void setAppInfoUrl(std::string url) {
    state()._AppInfoUrl = std::move(url);
}

AssetReferencePtr AsyncLoadAssetBundle(std::string_view path, AssetResourceType type, AssetCallback callback) {
    const std::string key = ToKey(path);
    AssetReferencePtr& entry = state()._AssetMap[key];
    // The type counts only when a reference is made: a path first loaded as RawBytes stays so for
    // later callers, whatever they ask for, until its reference is replaced or forgotten.
    if (!entry || entry->isUnloaded()) {
        entry = std::make_shared<AssetReference>(key, type, key + GetAssetFilePostfixName(type),
                                                 AssetCache::GetAssetInfo(key));
    }
    // A copy, since the callback may change the map.
    AssetReferencePtr reference = entry;
    reference->AsyncLoad(std::move(callback));
    return reference;
}

AssetReferencePtr AsyncLoadAssetBundle(std::string_view path, AssetCallback callback) {
    return AsyncLoadAssetBundle(path, AssetResourceType::Unknown, std::move(callback));
}

// Empties the caller's slot first, so a second call with it does nothing. When UnGrab returns
// false, the reference leaves the map and the next load of its path makes a new one.
void UnGrabAsset(AssetReferencePtr& slot) {
    if (const AssetReferencePtr reference = std::exchange(slot, nullptr); reference && !reference->UnGrab())
        Forget(reference);
}

void GarbageCollection(GCLevel level, bool delay) {
    State& s = state();
    if (delay) {
        s._GCLevel = std::max(s._GCLevel, level);
        return;
    }
    // A run settles a waiting request of its own level or less; a greater one stays for Update.
    if (level >= s._GCLevel)
        s._GCLevel = GCLevel::None;
    // A run in frame 100 sets 101, so a request delayed later in frame 100 waits for the next
    // frame.
    s._GCFrameID = engine::Time::frameCount() + 1;

    if (level >= GCLevel::Trivial)
        CollectUnusedAssets();
    // Comes after the collection, so that memory just freed can be compacted too.
    if (level >= GCLevel::Medium)
        TessilEnvironment_CompactMemory();
    if (const auto transparency = Node::FindComponentInScene<OITManager>())
        transparency->GarbageCollection();
}

void Update() {
    if (state()._GCLevel != GCLevel::None && engine::Time::frameCount() >= state()._GCFrameID)
        GarbageCollection(state()._GCLevel, false);
}

void Shutdown() {
    // Destroys the assets whether used or not. The map is emptied first, so nothing reached from
    // DestroyAsset finds an old entry.
    for (const auto& [path, reference] : std::exchange(state()._AssetMap, {}))
        reference->DestroyAsset();
    engine::AssetBundle::UnloadAll(true);
}

// Version 7 of "logo" as RawBytes ends in version=7&platform=Android&name=logo.bytes; the postfix
// is added after the encoding.
std::string GetRemoteFileURLByVer(std::string_view relativePath, AssetResourceType type, std::uint32_t version) {
    return fmt::format("{0}res/ua-r?version={1}&platform={2}&name={3}{4}", resServerUrl(), version, "Android",
                       PercentEncode(relativePath), GetAssetFilePostfixName(type));
}

// Asset file names, cache entries and server URLs all take their ending from here, so files stored
// under an old ending would no longer be found after a change.
std::string GetAssetFilePostfixName(AssetResourceType type) {
    return type == AssetResourceType::RawBytes ? ".bytes" : ".kolmar3d";
}

} // namespace AssetManager
