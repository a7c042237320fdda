/*
 * Restores a table of keys and objects from a bundle and indexes it on the first lookup; later
 * changes to the two lists do not reach that index.
 */
#include "content/assets/AssetTable.h"

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetKind.h"

#include <nlohmann/json.hpp>

Handle<engine::Object> AssetTable::Load(const engine::StoredAsset& asset) {
    Owned<AssetTable> table = engine::Create<AssetTable>();
    asset.properties.at("keyNames").get_to(table->keyNames);
    for (const std::string& name : asset.properties.at("assets").get<std::vector<std::string>>())
        table->assets.push_back(asset.bundle.LoadAsset(name));
    return table.Detach();
}

const AssetTable::AssetMap& AssetTable::assetMap() {
    if (_AssetMap)
        return *_AssetMap;
    AssetMap map;
    // Surplus entries of the longer list are ignored: three keys and two assets give at most two
    // entries.
    for (std::size_t i = 0; i < std::min(keyNames.size(), assets.size()); ++i) {
        if (!keyNames[i].empty() && assets[i] && !map.emplace(keyNames[i], assets[i]).second)
            throw engine::DuplicateKeyError("The asset table has the key twice: " + keyNames[i]);
    }
    return _AssetMap.emplace(std::move(map));
}

void AssetTable::Release() {
    _AssetMap.reset();
    for (const Handle<engine::Object>& asset : std::exchange(assets, {}))
        engine::DestroyImmediate(asset);
}
