#pragma once

#include "core/Types.h"

#include <map>
#include <optional>
#include <string>

namespace engine {
struct StoredAsset;
}

/// Engine objects by key. They are destroyed with the table.
class AssetTable : public engine::Object {
public:
    using AssetMap = std::map<std::string, Handle<engine::Object>, std::less<>>;

    static constexpr std::string_view kTypeName = "AssetTable";

    /// From the properties "keyNames" and "assets", which names objects of the same bundle.
    static Handle<engine::Object> Load(const engine::StoredAsset& asset);

    /// Built on first use, without empty keys and missing objects. Throws when a key is repeated.
    const AssetMap& assetMap();

    /// Empty when the key is unknown or its object is not a `T`.
    template <class T>
    Handle<T> GetAsset(std::string_view key) {
        const auto found = assetMap().find(key);
        return found == assetMap().end() ? Handle<T>() : found->second.template As<T>();
    }

    // Parallel by index.
    std::vector<std::string> keyNames;
    std::vector<Handle<engine::Object>> assets;

private:
    void Release() override;

    std::optional<AssetMap> _AssetMap;
};
