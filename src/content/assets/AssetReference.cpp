/*
 * Loads one file through AsyncLoad, which queues the caller and picks a source by _AssetInfo.loc:
 * the package, a local file or the server. The sources meet in LoadFromStream, which builds a
 * bundle unless the type is RawBytes, and turns to the server when that fails. Finish then sets
 * the status and calls the queued callers. LoadFromAssetBundle hands out objects from the bundle
 * or from the map that UnloadRawData fills, and DestroyAsset undoes either state.
 */
#include "content/assets/AssetReference.h"

#include "content/assets/AssetCache.h"
#include "content/assets/AssetManager.h"
#include "content/assets/SimpleWebFileLoader.h"
#include "engine/assets/AssetKind.h"
#include "engine/scene/Node.h"
#include "io/Stream.h"
#include "io/Utility.h"
#include "ui/TipCriticalErrorWindow.h"

#include <algorithm>

namespace {

// The buffer shrinks to the count that Read returned. The stream is rewound because the same one
// is later saved to the cache and kept for callers.
Handle<engine::AssetBundle> LoadBundle(AIO::Stream& stream) {
    Bytes bytes(static_cast<std::size_t>(stream.Length()));
    bytes.resize(static_cast<std::size_t>(stream.Read(bytes)));
    stream.Reset(true, false);
    return engine::AssetBundle::LoadFromMemory(std::move(bytes));
}

} // namespace

AssetReference::AssetReference(std::string assetPath, AssetResourceType type, std::string url, AssetInfo info)
    : _AssetPath(std::move(assetPath)), _WWWUrl(std::move(url)), _MainResType(type), _AssetInfo(info) {}

// These names must equal the typeName of the stored assets, since LoadFromAssetBundle appends them
// to a name to rebuild the key made by TakeOut.
std::string_view AssetReference::GetResType(AssetResourceType type) {
    using enum AssetResourceType;
    switch (type) {
    case Texture: return engine::AssetKind::kTexture;
    case UISceneObject:
    case SceneObject: return "Node";
    case AnimatonController: return "AnimatorController";
    case AvatarFaceExpressionData: return "AvatarFaceExpressionData";
    case TextAsset:
    case AudioArchive:
    case LuaArchive:
    case MetaTable:
    case AnimationClip: return engine::AssetKind::kText;
    case Audio: return "AudioClip";
    case FontTTF: return "Font";
    case RawBytes: return {};
    default: return "Object";
    }
}

bool AssetReference::UnGrab() {
    --_ReferenceCount;
    if (!isNotUsed())
        return true;
    DestroyAsset();
    return false;
}

void AssetReference::AsyncLoad(AssetCallback callback) {
    if (isUnloaded())
        return;
    // The callbacks may make the manager forget this reference.
    const AssetReferencePtr self = shared_from_this();
    // Queued before StartLoad, since a packaged file can finish inside that call and would
    // otherwise miss this callback.
    _FinishCallbacks.push_back(std::move(callback));
    if (isBundleReady())
        CheckNotifyCallbacks();
    else if (_Status == Status::None || _Status == Status::Failed)
        StartLoad();
}

void AssetReference::StartLoad() {
    _Status = Status::Loading;
    _ServerFetchCount = 0;
    switch (_AssetInfo.loc) {
    case AssetInfo::Server: return LoadFromServer();
    case AssetInfo::Package: return LoadFromPackage();
    case AssetInfo::LocalCache: return LoadFromLocalFile();
    case AssetInfo::EditorLive:
        // Other types finish as Loaded with neither bundle nor bytes, so LoadFromAssetBundle
        // returns empty for them.
        return _MainResType == AssetResourceType::RawBytes ? LoadFromLocalFile() : Finish(Status::Loaded);
    }
    throw engine::InvalidOperationError("AssetReference.AsyncLoad SHOULD NOT arrive here!");
}

void AssetReference::LoadFromPackage() {
    if (const auto stream = AIO::Stream::OpenAppAssetFile(AssetManager::streamingAssetsPrefixDir() + _WWWUrl))
        LoadFromStream(stream);
    else
        LoadFromServer();
}

void AssetReference::LoadFromLocalFile() {
    LoadFromStream(MakeRef<AIO::Stream>(_WWWUrl, AIO::ReadWriteMode::Read));
}

void AssetReference::LoadFromServer() {
    _AssetBundleDataStream = nullptr;
    // The first three calls find 0, 1 and 2 and download; the fourth finds 3 and gives up. A bad
    // packaged file uses up no attempt, as the counter moves only here.
    if (_ServerFetchCount++ == kMaxServerFetches)
        return Finish(Status::NotAvailabl);

    _AssetInfo.loc = AssetInfo::Server;
    AssetCache::SetAssetInfo(_AssetPath, _AssetInfo);
    _IsFromServer = true;
    _WWWUrl = AssetManager::GetRemoteFileURLByVer(_AssetPath, _MainResType, _AssetInfo.ver);
    AModules::SimpleWebFileLoader::AsyncLoad(_WWWUrl, [self = shared_from_this()](const Ref<AIO::Stream>& stream) {
        // DestroyAsset may have run during the download. It has already called those who waited,
        // so the late bytes are dropped.
        if (!self->isLoading())
            return;
        if (ABase::Utility::IsNullOrEmpty(stream)) {
            Log::Error("The download of {} brought no data from {}", self->_AssetPath, self->_WWWUrl);
            return self->Finish(Status::Failed);
        }
        self->LoadFromStream(stream);
    });
}

void AssetReference::LoadFromStream(const Ref<AIO::Stream>& stream) {
    stream->Reset(true, false);
    _AssetBundleDataStream = stream;
    if (_MainResType != AssetResourceType::RawBytes) {
        _AssetBundle = LoadBundle(*stream);
        if (!_AssetBundle) {
            Log::Error("Failed to load asset-bundle from LoadFromStreamAsync url:{0}", _WWWUrl);
            return LoadFromServer();
        }
    }
    // A copy that cannot be written costs only a download next time; bytes that are not the file serve no one.
    if (_AssetInfo.loc == AssetInfo::Server &&
        AssetCache::SaveFile(_AssetPath, _MainResType, *stream) == AssetCache::SaveResult::Damaged) {
        Log::Error("The download of {} from {} is not the file", _AssetPath, _WWWUrl);
        _AssetBundleDataStream = nullptr;
        // The bundle was built from these bytes before the check, so it goes with them, and a
        // Failed reference offers neither.
        if (const Handle<engine::AssetBundle> bundle = std::exchange(_AssetBundle, {}))
            bundle->Unload(true);
        return Finish(Status::Failed);
    }
    Finish(Status::Loaded);
}

void AssetReference::Finish(Status status) {
    _Status = status;
    CheckNotifyCallbacks();
}

void AssetReference::CheckNotifyCallbacks() {
    const AssetReferencePtr self = shared_from_this();
    // The member list is emptied first, so a callback runs once, and one that calls AsyncLoad
    // again does not alter the list being walked.
    for (const AssetCallback& callback : std::exchange(_FinishCallbacks, {})) {
        // The caller before this one may have read it to its end.
        if (_AssetBundleDataStream)
            _AssetBundleDataStream->Reset(true, false);
        if (callback)
            TipCriticalErrorWindow::GuardWithGeneralError([&] { callback(self); });
    }
}

Handle<engine::Object> AssetReference::LoadFromAssetBundle(std::string_view name, AssetResourceType type) {
    if (_Status != Status::Loaded)
        return {};
    if (name.empty()) {
        if (!_LoadedObjects && _AssetBundle)
            UnloadRawData();
        return _SingleRes;
    }
    if (_LoadedObjects) {
        // The key is the part after the last slash plus the type name: "fonts/Main" as FontTTF
        // gives "MainFont". Without a slash, rfind gives npos, and adding 1 wraps to 0, which
        // keeps the whole name.
        const std::string_view leaf = name.substr(name.rfind('/') + 1);
        const auto found = _LoadedObjects->find(fmt::format("{}{}", leaf, GetResType(type)));
        if (found != _LoadedObjects->end())
            return found->second.object;
    }
    return _AssetBundle ? _AssetBundle->LoadAsset(name) : nullptr;
}

void AssetReference::UnloadRawData() {
    if (_AssetBundle && !_LoadedObjects) {
        const std::vector<engine::AssetBundle::Asset> assets = _AssetBundle->LoadAllAssets();
        _LoadedObjects.emplace();
        _SingleRes = assets.empty() ? nullptr : assets.front().object;
        for (const engine::AssetBundle::Asset& asset : assets)
            TakeOut(asset);
        if (std::ranges::any_of(assets, [](const auto& asset) { return bool(asset.object.template As<Node>()); }))
            return;
        // From here the objects outlive their bundle, and the flag tells DestroyAsset to destroy
        // them one by one.
        _AssetBundleRawDataUnloaded = true;
        std::exchange(_AssetBundle, {})->Unload(false);
    }
    _AssetBundleDataStream = nullptr;
}

// An existing entry is left alone, so the loop ends once the key holds this very object. Two
// different objects named Main of type Font land under "MainFont" and "__pn_2"; the second is
// stored so that DestroyAsset still reaches it.
void AssetReference::TakeOut(const engine::AssetBundle::Asset& asset) {
    std::string key = asset.object->name() + asset.typeName;
    while (_LoadedObjects && _LoadedObjects->try_emplace(key, asset).first->second.object != asset.object)
        key = fmt::format("__pn_{}", ++_LoadedInternalObjectIndex);
}

void AssetReference::DestroyAsset() {
    if (isUnloaded())
        return;
    _Status = Status::Unloaded;
    if (const Handle<engine::AssetBundle> bundle = std::exchange(_AssetBundle, {}))
        bundle->Unload(true);
    if (const auto objects = std::exchange(_LoadedObjects, std::nullopt); objects && _AssetBundleRawDataUnloaded) {
        for (const auto& [key, asset] : *objects) {
            if (!asset.shared)
                engine::DestroyImmediate(asset.object);
        }
    }
    _SingleRes = nullptr;
    _AssetBundleDataStream = nullptr;
    CheckNotifyCallbacks();
}
