#pragma once

#include "content/assets/AssetReference.h"

namespace engine {
class AssetBundleWriter;
class ComputeShader;
class Material;
class Shader;
class Texture2D;
struct StoredAsset;
} // namespace engine

/// The shaders, default materials, textures and tables that every part of the module asks for by name. What it hands
/// out belongs to its bundle and is destroyed with it at shutdown. Main thread only.
class BasicResourceBundle : public engine::Object {
public:
    struct ResourceItem {
        /// The name that callers ask for.
        std::string resName;
        std::string groupName;
        std::string inBundleName;
        std::string guid;
        /// For a shader: the name to find it by, in place of an object of the bundle.
        std::string stringValue;
    };

    static constexpr std::string_view NameInStreamingAssets = "basic_resources";
    static constexpr std::string_view kTypeName = "BasicResourceBundle";

    /// Empty until start-up has loaded the bundle, and after a shutdown.
    static Handle<BasicResourceBundle> instance();
    static void SetAssetReference(const AssetReferencePtr& reference);
    static void Shutdown();

    /// Adds the list of `items` to a bundle, under the name by which the application `appName` looks for it.
    static void Write(engine::AssetBundleWriter& writer, std::string_view appName, std::span<const ResourceItem> items);
    static Handle<engine::Object> Load(const engine::StoredAsset& asset);

    explicit BasicResourceBundle(std::vector<ResourceItem> resourceItems) : items(std::move(resourceItems)) {}

    const Handle<engine::AssetBundle>& assetBundle() const { return _AssetBundle; }
    void setAssetBundle(const Handle<engine::AssetBundle>& bundle) { _AssetBundle = bundle; }

    /// Null when no item has that name.
    const ResourceItem* GetItem(std::string_view name);

    /// Empty when the resource is missing or of another type. A name that no item has is logged.
    Handle<engine::Object> LoadResource(std::string_view name, engine::AssetBundle::TypeTest type);
    template <class T>
    Handle<T> LoadResource(std::string_view name) {
        return LoadResource(name, engine::AssetBundle::IsA<T>).template As<T>();
    }

    Handle<engine::Material> LoadMaterial(std::string_view name);
    Handle<engine::Texture2D> LoadTexture(std::string_view name);
    Handle<engine::ComputeShader> LoadComputeShader(std::string_view name);
    /// A key that the bundle cannot answer is taken for a shader's own name. Nothing is logged.
    Handle<engine::Shader> TryLoadShader(std::string_view key);
    /// The caller's own copy of a material; of the default material when there is none of that name.
    Handle<engine::Material> CloneMaterial(std::string_view templateName);

private:
    std::vector<ResourceItem> items;
    std::optional<std::map<std::string_view, const ResourceItem*>> _ResourceMap;
    Handle<engine::AssetBundle> _AssetBundle;
};
