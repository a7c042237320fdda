/*
 * Finds the material of a hair colour preset by its key, in a table that the basic resource bundle
 * stores. Write stores the materials as names, Load turns the names into materials of the same
 * bundle, and the two getters differ only in the column they pass to FindPreset. Position alone
 * ties a material to its key, so the lists must keep one order.
 */
#include "hair/HairColorParamTable.h"

#include "content/assets/BasicResourceBundle.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleWriter.h"
#include "engine/assets/AssetKind.h"
#include "engine/graphics/Material.h"

#include <algorithm>

namespace {

using Materials = std::vector<Handle<engine::Material>>;

Handle<engine::Material> FindPreset(std::string_view key, Materials HairColorParamTable::*column) {
    // The bundle keeps the table, so there is nothing here that a shutdown could leave behind.
    const Handle<BasicResourceBundle> bundle = BasicResourceBundle::instance();
    const auto table = bundle ? bundle->LoadResource<HairColorParamTable>(HairColorParamTable::kTypeName) : nullptr;
    if (!table)
        return nullptr;
    const std::vector<std::string>& keys = table->colorKeys;
    const Materials& materials = (*table).*column;
    const auto index = static_cast<std::size_t>(std::find(keys.begin(), keys.end(), key) - keys.begin());
    // An unknown key has the index keys.size() and yields null, as does a key whose column is too
    // short: with three keys and two materials, the third has index 2. Of duplicate keys the first
    // wins.
    return index < std::min(keys.size(), materials.size()) ? materials[index] : nullptr;
}

// Keeps one entry for each name, in order, so that positions still match the keys. A missing
// property throws.
Materials LoadMaterials(const engine::StoredAsset& asset, const char* property) {
    Materials materials;
    for (const auto& name : asset.properties.at(property))
        materials.push_back(asset.bundle.LoadAsset<engine::Material>(name.get<std::string>()));
    return materials;
}

} // namespace

Handle<engine::Material> HairColorParamTable::GetMatColorValue(std::string_view key) {
    return FindPreset(key, &HairColorParamTable::colorValues);
}

Handle<engine::Material> HairColorParamTable::GetMatTColorValue(std::string_view key) {
    return FindPreset(key, &HairColorParamTable::tColorValues);
}

void HairColorParamTable::Write(engine::AssetBundleWriter& writer, const std::vector<std::string>& keys,
                                const std::vector<std::string>& materials, const std::vector<std::string>& tMaterials) {
    writer.Add(std::string(kTypeName), kTypeName,
               {{"colorKeys", keys}, {"colorValues", materials}, {"tColorValues", tMaterials}});
}

Handle<engine::Object> HairColorParamTable::Load(const engine::StoredAsset& asset) {
    Owned<HairColorParamTable> table = engine::Create<HairColorParamTable>();
    asset.properties.at("colorKeys").get_to(table->colorKeys);
    table->colorValues = LoadMaterials(asset, "colorValues");
    table->tColorValues = LoadMaterials(asset, "tColorValues");
    return table.Detach();
}
