/*
 * Turns the entries of a decoded bundle into engine objects on demand and keeps a global list of
 * the bundles made from memory. The constructor decodes the index at once; Load makes an object at
 * its first request and keeps the handle in its slot. A loader may call back into the bundle for
 * objects that it names, so Load guards against cycles and long chains.
 */
#include "engine/assets/AssetBundle.h"

#include "engine/assets/AssetKind.h"
#include "engine/assets/BundleFile.h"
#include "engine/base/Error.h"
#include "engine/base/Global.h"
#include "engine/base/Log.h"

namespace engine {

namespace {

struct LoadedBundles {
    std::vector<Handle<AssetBundle>> handles;
};

/// How long a chain of objects that name each other may be, since loading it recurses.
constexpr int kMaxLoadDepth = 8;

// One count for all bundles, so a chain that crosses from one to another is limited too.
struct LoadDepth {
    int current = 0;
};

} // namespace

// The entry's data point into m_bytes, which must stay unchanged as long as the slots live.
struct AssetBundle::Slot {
    BundleFile::Entry entry;
    Asset asset;
    bool loading = false;
};

Handle<AssetBundle> AssetBundle::LoadFromMemory(std::vector<std::uint8_t> bytes) {
    try {
        return Global<LoadedBundles>().handles.emplace_back(Create<AssetBundle>(std::move(bytes)));
    } catch (const std::exception& error) {
        Log::Warning("AssetBundle.LoadFromMemory: {}", error.what());
        return {};
    }
}

void AssetBundle::UnloadAll(bool unloadLoadedObjects) {
    // Loops over a copy, because Release erases from the list itself.
    for (const Handle<AssetBundle>& bundle : std::vector(Global<LoadedBundles>().handles)) {
        if (bundle)
            bundle->Unload(unloadLoadedObjects);
    }
}

AssetBundle::AssetBundle(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {
    for (BundleFile::Entry& entry : BundleFile::Decode(m_bytes))
        m_slots.push_back({std::move(entry)});
}

AssetBundle::~AssetBundle() = default;

Handle<Object> AssetBundle::LoadAsset(std::string_view name, TypeTest isWanted) {
    for (Slot& slot : m_slots) {
        if (slot.entry.name != name)
            continue;
        // An object of the right name but another type is still made and kept; the search then
        // goes on to the next of that name.
        if (const Handle<Object> object = Load(slot).object; isWanted(object.get()))
            return object;
    }
    return {};
}

std::vector<AssetBundle::Asset> AssetBundle::LoadAllAssets() {
    std::vector<Asset> assets;
    for (Slot& slot : m_slots) {
        if (Load(slot).object)
            assets.push_back(slot.asset);
    }
    return assets;
}

const AssetBundle::Asset& AssetBundle::Load(Slot& slot) {
    int& depth = Global<LoadDepth>().current;
    // An object that names itself, directly or through others, gets an empty handle here instead
    // of endless recursion. Eight nested loads run; a ninth returns empty.
    if (slot.asset.object || slot.loading || depth == kMaxLoadDepth || isDestroyed())
        return slot.asset;

    const BundleFile::Entry& entry = slot.entry;
    slot.loading = true;
    ++depth;
    try {
        const AssetKind* kind = FindAssetKind(entry.typeName);
        if (!kind)
            throw NotSupportedError("its type is unknown");
        slot.asset = {kind->load({entry.properties, entry.data, *this}), entry.typeName, kind->shared};
        if (!kind->shared)
            slot.asset.object->setName(entry.name);
    } catch (const std::exception& error) {
        // Caught here so that the depth and the flag are reset below. The slot stays empty after a
        // failed load, and a later request tries again.
        Log::Error("AssetBundle cannot load the {} \"{}\": {}", entry.typeName, entry.name, error.what());
    }
    --depth;
    slot.loading = false;
    return slot.asset;
}

void AssetBundle::Unload(bool unloadLoadedObjects) {
    if (unloadLoadedObjects) {
        for (const Slot& slot : m_slots) {
            if (!slot.asset.shared)
                DestroyImmediate(slot.asset.object);
        }
    }
    // Comes last, since the loop above still reads the slots.
    DestroyImmediate(Handle<AssetBundle>(this));
}

void AssetBundle::Release() {
    std::erase(Global<LoadedBundles>().handles, Handle<AssetBundle>(this));
}

} // namespace engine
