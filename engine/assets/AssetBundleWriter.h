#pragma once

#include "engine/math/Math.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct TextureSettings {
    bool mipmaps = true;
    /// Otherwise it repeats.
    bool clamp = false;
};

/// What differs from the shader's own defaults.
struct MaterialDescription {
    /// The name that the shader declares.
    std::string shader;
    std::optional<int> renderQueue;
    std::map<std::string, float> floats;
    /// Colours too.
    std::map<std::string, Vec4> vectors;
    /// From a property to the name of a texture of the same bundle.
    std::map<std::string, std::string> textures;
    std::vector<std::string> keywords;
    std::map<std::string, std::string> tags;
};

/// Builds the bytes of an AssetBundle. It needs no engine, and the same calls give the same bytes. The first object
/// is the bundle's main object.
class AssetBundleWriter {
public:
    void AddBytes(std::string name, std::vector<std::uint8_t> bytes);
    void AddText(std::string name, std::string_view text);
    void AddTexture(std::string name, std::vector<std::uint8_t> png, const TextureSettings& settings = {});
    void AddMaterial(std::string name, const MaterialDescription& material);
    /// Shaders are embedded in the engine; a bundle only refers to one, by the name that it declares.
    void AddShader(std::string name, const std::string& shaderName);
    void AddComputeShader(std::string name, const std::string& shaderName);
    /// An object of any kind; see RegisterAssetKind.
    void Add(std::string name, std::string_view typeName, nlohmann::ordered_json properties,
             std::vector<std::uint8_t> data = {});

    std::vector<std::uint8_t> ToBytes() const;

private:
    struct Item {
        std::string name;
        std::string typeName;
        nlohmann::ordered_json properties;
        std::vector<std::uint8_t> data;
    };

    std::vector<Item> m_items;
};

} // namespace engine
