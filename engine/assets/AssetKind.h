#pragma once

#include "engine/base/Object.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine {

class AssetBundle;

/// What a bundle stores of one object. It is outside input: a loader throws for what it cannot use.
struct StoredAsset {
    const nlohmann::ordered_json& properties;
    std::span<const std::uint8_t> data;
    /// Where to load the objects that this one names.
    AssetBundle& bundle;
};

/// How the objects of one type come out of a bundle.
struct AssetKind {
    /// The type names of the engine's own kinds.
    static constexpr std::string_view kText = "TextAsset";
    static constexpr std::string_view kTexture = "Texture2D";
    static constexpr std::string_view kMaterial = "Material";
    static constexpr std::string_view kShader = "Shader";
    static constexpr std::string_view kComputeShader = "ComputeShader";

    Handle<Object> (*load)(const StoredAsset& asset) = nullptr;
    /// The loader finds an object that belongs to the engine, so no bundle names or destroys it.
    bool shared = false;
};

/// Adds or replaces a kind of the module's own.
void RegisterAssetKind(std::string_view typeName, AssetKind kind);
/// Null when there is no such kind.
const AssetKind* FindAssetKind(std::string_view typeName);

} // namespace engine
