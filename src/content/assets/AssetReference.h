#pragma once

#include "content/assets/AssetInfo.h"
#include "core/Types.h"
#include "engine/assets/AssetBundle.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace AIO {
class Stream;
}

class AssetReference;
using AssetReferencePtr = std::shared_ptr<AssetReference>;
using AssetCallback = std::function<void(const AssetReferencePtr&)>;

/// One asset bundle or raw file, read from the package or else from the resource server. Its users are counted by
/// hand and decide when it is unloaded; an unloaded reference stays readable. Main thread only.
class AssetReference : public std::enable_shared_from_this<AssetReference> {
public:
    /// NotAvailabl: what the server sent never loaded as a bundle. Failed: the download brought nothing, or bytes that
    /// are not the file, and the next load asks again.
    enum class Status { None, Loading, Loaded, NotAvailabl, Failed, Unloaded };

    /// How often one reference asks the server before it gives up on bytes that are no bundle.
    static constexpr int kMaxServerFetches = 3;

    /// Use AssetManager::AsyncLoadAssetBundle.
    AssetReference(std::string assetPath, AssetResourceType type, std::string url, AssetInfo info);

    /// The name of the type that the objects of such a file are expected to have; empty for RawBytes.
    static std::string_view GetResType(AssetResourceType type);

    const std::string& assetPath() const { return _AssetPath; }
    const Handle<engine::AssetBundle>& assetBundle() const { return _AssetBundle; }
    /// The file's bytes; empty unless it has loaded, and again once its raw data is unloaded.
    const Ref<AIO::Stream>& rawBytesStream() const { return _AssetBundleDataStream; }

    Status status() const { return _Status; }
    bool isLoading() const { return _Status == Status::Loading; }
    bool isUnloaded() const { return _Status == Status::Unloaded; }
    bool isBundleReady() const { return _Status == Status::Loaded || _Status == Status::NotAvailabl; }
    bool isFromServer() const { return _IsFromServer; }
    bool isNotUsed() const { return _ReferenceCount <= 0 && !isLoading(); }

    /// For whoever keeps the asset beyond its load callback.
    void ManualGrab() { ++_ReferenceCount; }
    /// The last release unloads the asset, unless it is loading, and returns false.
    bool UnGrab();

    /// Calls back once when the load has ended, well or not, which may be before this returns. Never when unloaded.
    void AsyncLoad(AssetCallback callback);

    /// The object of that name, or the main object for an empty name. Empty unless the asset has loaded.
    Handle<engine::Object> LoadFromAssetBundle(std::string_view name, AssetResourceType type);
    /// Takes every object out of the bundle and, unless one is a node, frees the bundle and the file's bytes.
    void UnloadRawData();
    /// Unloads everything, whoever uses it, and calls back those who still wait.
    void DestroyAsset();

private:
    void StartLoad();
    void LoadFromPackage();
    void LoadFromLocalFile();
    void LoadFromServer();
    void LoadFromStream(const Ref<AIO::Stream>& stream);
    void TakeOut(const engine::AssetBundle::Asset& asset);
    void Finish(Status status);
    void CheckNotifyCallbacks();

    Handle<engine::AssetBundle> _AssetBundle;
    Ref<AIO::Stream> _AssetBundleDataStream;
    bool _AssetBundleRawDataUnloaded = false;
    Handle<engine::Object> _SingleRes;
    /// By name and type name; none until the objects are taken out.
    std::optional<std::map<std::string, engine::AssetBundle::Asset>> _LoadedObjects;
    int _LoadedInternalObjectIndex = 1;
    int _ReferenceCount = 0;
    std::string _AssetPath;
    std::string _WWWUrl;
    AssetResourceType _MainResType;
    AssetInfo _AssetInfo;
    Status _Status = Status::None;
    bool _IsFromServer = false;
    int _ServerFetchCount = 0;
    std::vector<AssetCallback> _FinishCallbacks;
};
