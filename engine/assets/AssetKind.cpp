/*
 * Maps type names to the functions that turn stored properties and bytes into engine objects. The
 * table starts with the built-in kinds, RegisterAssetKind adds to it, and AssetBundle::Load looks
 * up the kind of an entry before it makes the object. Loaders report unusable input by throwing,
 * which Load catches and logs.
 */
#include "engine/assets/AssetKind.h"

#include "engine/assets/AssetBundle.h"
#include "engine/assets/TextAsset.h"
#include "engine/base/Error.h"
#include "engine/base/Global.h"
#include "engine/graphics/ComputeShader.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Texture.h"

#include <nlohmann/json.hpp>

#include <map>

namespace engine {

namespace {

Handle<Object> LoadText(const StoredAsset& asset) {
    return Create<TextAsset>(asset.data);
}

Handle<Object> LoadTexture(const StoredAsset& asset) {
    const bool mipmaps = asset.properties.at("mipmaps");
    const bool clamp = asset.properties.at("clamp");
    const Handle<Texture2D> texture = Create<Texture2D>(DecodePng(asset.data), mipmaps);
    texture->setWrapMode(clamp ? TextureWrapMode::Clamp : TextureWrapMode::Repeat);
    // Trilinear filtering blends between mip levels, so it is chosen only when there are some.
    texture->setFilterMode(mipmaps ? FilterMode::Trilinear : FilterMode::Bilinear);
    return texture;
}

template <class ShaderType>
Handle<Object> FindShader(const StoredAsset& asset) {
    const std::string name = asset.properties.at("shader");
    if (const Handle<ShaderType> shader = ShaderType::Find(name))
        return shader;
    // Thrown rather than returned as an empty handle, so that the log says which name was missing.
    throw KeyNotFoundError("there is no shader named " + name);
}

Handle<Object> LoadMaterial(const StoredAsset& asset) {
    const nlohmann::ordered_json& stored = asset.properties;
    // A material's properties have a "shader" key of their own, so FindShader works on them
    // directly. The steps below can throw on bad input; Detach hands the material over once it is
    // complete.
    Owned<Material> material = Create<Material>(FindShader<Shader>(asset).As<Shader>());
    material->setRenderQueue(stored.value("renderQueue", material->renderQueue()));
    for (const auto& [property, value] : stored.at("floats").items())
        material->SetFloat(property, value);
    for (const auto& [property, value] : stored.at("vectors").items()) {
        // Fewer than four numbers throw.
        const auto components = value.get<std::array<float, 4>>();
        material->SetVector(property, {components[0], components[1], components[2], components[3]});
    }
    for (const auto& [property, value] : stored.at("textures").items()) {
        const std::string name = value;
        // Runs a nested AssetBundle::Load, so the texture may stand after the material in the
        // bundle, and materials that name the same one share it. A texture that fails to load
        // fails the whole material.
        const Handle<Texture> texture = asset.bundle.LoadAsset<Texture>(name);
        if (!texture)
            throw KeyNotFoundError("the bundle has no texture named " + name);
        material->SetTexture(property, texture);
    }
    for (const auto& keyword : stored.at("keywords"))
        material->EnableKeyword(keyword.get<std::string>());
    for (const auto& [tag, value] : stored.at("tags").items())
        material->SetOverrideTag(tag, value);
    return material.Detach();
}

// Where the second value is left out, `shared` stays false and the object can be destroyed with
// its bundle.
struct Kinds {
    std::map<std::string, AssetKind, std::less<>> byTypeName{
        {std::string(AssetKind::kText), {LoadText}},
        {std::string(AssetKind::kTexture), {LoadTexture}},
        {std::string(AssetKind::kMaterial), {LoadMaterial}},
        {std::string(AssetKind::kShader), {FindShader<Shader>, true}},
        {std::string(AssetKind::kComputeShader), {FindShader<ComputeShader>, true}},
    };
};

} // namespace

void RegisterAssetKind(std::string_view typeName, AssetKind kind) {
    Global<Kinds>().byTypeName.insert_or_assign(std::string(typeName), kind);
}

// The pointer stays valid when other kinds are registered, since a std::map does not move its
// elements. Registering the same name again changes the kind behind it.
const AssetKind* FindAssetKind(std::string_view typeName) {
    const auto& kinds = Global<Kinds>().byTypeName;
    const auto found = kinds.find(typeName);
    return found == kinds.end() ? nullptr : &found->second;
}

} // namespace engine
