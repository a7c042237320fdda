#pragma once

#include "core/Types.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {
class AssetBundleWriter;
class Material;
struct StoredAsset;
} // namespace engine

/// The hair colour presets: for each key, one material with the values for the hair's main material and one with
/// those for its transparent one. The table and its materials belong to the basic resource bundle and go with it.
class HairColorParamTable : public engine::Object {
public:
    /// Also its name in the basic resource bundle.
    static constexpr std::string_view kTypeName = "HairColorParamTable";

    // Empty when there is no table, or no such preset in it.
    static Handle<engine::Material> GetMatColorValue(std::string_view key);
    static Handle<engine::Material> GetMatTColorValue(std::string_view key);

    /// Adds a table to a bundle. The materials are given by their names in that bundle, in the order of the keys.
    static void Write(engine::AssetBundleWriter& writer, const std::vector<std::string>& keys,
                      const std::vector<std::string>& materials, const std::vector<std::string>& tMaterials);
    static Handle<engine::Object> Load(const engine::StoredAsset& asset);

    std::vector<std::string> colorKeys;
    std::vector<Handle<engine::Material>> colorValues;
    std::vector<Handle<engine::Material>> tColorValues;
};
