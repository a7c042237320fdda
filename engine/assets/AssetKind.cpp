#include "engine/assets/AssetKind.h"

#include "engine/assets/AssetBundle.h"
#include "engine/assets/TextAsset.h"
#include "engine/base/Global.h"

#include <nlohmann/json.hpp>

#include <map>

namespace engine {

namespace {

Handle<Object> LoadText(const StoredAsset& asset) {
    return Create<TextAsset>(asset.data);
}

struct Kinds {
    std::map<std::string, AssetKind, std::less<>> byTypeName{
        {std::string(AssetKind::kText), {LoadText}},
    };
};

} // namespace

void RegisterAssetKind(std::string_view typeName, AssetKind kind) {
    Global<Kinds>().byTypeName.insert_or_assign(std::string(typeName), kind);
}

const AssetKind* FindAssetKind(std::string_view typeName) {
    const auto& kinds = Global<Kinds>().byTypeName;
    const auto found = kinds.find(typeName);
    return found == kinds.end() ? nullptr : &found->second;
}

} // namespace engine
