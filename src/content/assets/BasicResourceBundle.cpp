/*
 * Keeps one process-wide list that maps resource names to objects of a bundle. SetAssetReference
 * installs it from a loaded reference and gives it the bundle, after which the Load methods
 * resolve a name through GetItem and read the object from that bundle. Write and Load are the two
 * ends of the stored form, and Shutdown gives everything back.
 */
#include "content/assets/BasicResourceBundle.h"

#include "core/AppConfig.h"
#include "engine/assets/AssetBundleWriter.h"
#include "engine/assets/AssetKind.h"
#include "engine/graphics/ComputeShader.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Texture.h"
#include "engine/platform/Application.h"
#include "render/ARenderSystem.h"

namespace {

using ResourceItem = BasicResourceBundle::ResourceItem;

// Drives both Write and Load, so the two cannot drift apart. Load reads with at(), which throws on
// a missing key, so a field added here makes bundles written without it unreadable.
constexpr std::pair<const char*, std::string ResourceItem::*> kItemFields[] = {
    {"resName", &ResourceItem::resName},           {"groupName", &ResourceItem::groupName},
    {"inBundleName", &ResourceItem::inBundleName}, {"guid", &ResourceItem::guid},
    {"stringValue", &ResourceItem::stringValue},
};

struct Current {
    Handle<BasicResourceBundle> _BasicResourceBundle;
    AssetReferencePtr _BasicResourceBundleRef;
};

// For an application "Demo" this gives "Demo_Bundle_Mobile" on Android and "Demo_Bundle_PC"
// elsewhere. Write and SetAssetReference must arrive at the same name, or the list is not found.
std::string ObjectName(std::string_view appName) {
    const bool mobile = engine::Application::platform() == engine::RuntimePlatform::Android;
    return fmt::format("{}{}", appName, mobile ? "_Bundle_Mobile" : "_Bundle_PC");
}

} // namespace

Handle<BasicResourceBundle> BasicResourceBundle::instance() {
    return Global<Current>()._BasicResourceBundle;
}

void BasicResourceBundle::SetAssetReference(const AssetReferencePtr& reference) {
    if (!reference)
        return;
    Current& current = Global<Current>();
    // Grabbed before the previous one is released: when both are the same reference, its count
    // goes 1, 2, 1 and never reaches the zero that would unload it.
    reference->ManualGrab();
    if (const AssetReferencePtr previous = std::exchange(current._BasicResourceBundleRef, reference))
        previous->UnGrab();

    const std::string name = ObjectName(AppConfig::appName());
    // The reference must have finished loading, since it returns nothing before that and
    // instance() would become empty.
    current._BasicResourceBundle =
        reference->LoadFromAssetBundle(name, AssetResourceType::GeneralAsset).As<BasicResourceBundle>();
    if (current._BasicResourceBundle)
        current._BasicResourceBundle->setAssetBundle(reference->assetBundle());
    else
        Log::Error("BasicResourceBundle lost!");
}

void BasicResourceBundle::Shutdown() {
    // The global is cleared first, so instance() is already empty while the objects are being
    // destroyed.
    const Current last = std::exchange(Global<Current>(), {});
    if (last._BasicResourceBundle) {
        if (const auto bundle = std::exchange(last._BasicResourceBundle->_AssetBundle, {}))
            bundle->Unload(true);
        engine::DestroyImmediate(last._BasicResourceBundle);
    }
    if (last._BasicResourceBundleRef)
        last._BasicResourceBundleRef->UnGrab();
}

void BasicResourceBundle::Write(engine::AssetBundleWriter& writer, std::string_view appName,
                                std::span<const ResourceItem> items) {
    Json list = Json::array();
    for (const ResourceItem& item : items) {
        Json& stored = list.emplace_back();
        for (const auto& [key, field] : kItemFields)
            stored[key] = item.*field;
    }
    writer.Add(ObjectName(appName), kTypeName, {{"items", std::move(list)}});
}

Handle<engine::Object> BasicResourceBundle::Load(const engine::StoredAsset& asset) {
    std::vector<ResourceItem> list;
    for (const Json& stored : asset.properties.at("items")) {
        ResourceItem& item = list.emplace_back();
        for (const auto& [key, field] : kItemFields)
            stored.at(key).get_to(item.*field);
    }
    return engine::Create<BasicResourceBundle>(std::move(list));
}

const ResourceItem* BasicResourceBundle::GetItem(std::string_view name) {
    if (!_ResourceMap) {
        // The views and pointers refer into `items`, which must not change once the map exists.
        // The map is built locally, so after a duplicate has thrown, the next call tries and
        // throws again.
        std::map<std::string_view, const ResourceItem*> map;
        for (const ResourceItem& item : items) {
            if (!map.emplace(item.resName, &item).second)
                throw engine::DuplicateKeyError("BasicResourceBundle lists a resource twice: " + item.resName);
        }
        _ResourceMap = std::move(map);
    }
    const auto found = _ResourceMap->find(name);
    return found == _ResourceMap->end() ? nullptr : found->second;
}

Handle<engine::Object> BasicResourceBundle::LoadResource(std::string_view name, engine::AssetBundle::TypeTest type) {
    const ResourceItem* item = GetItem(name);
    if (!item)
        Log::Error("BasicResourceBundle failed to find resource: {}", name);
    return item && _AssetBundle ? _AssetBundle->LoadAsset(item->inBundleName, type) : nullptr;
}

Handle<engine::Material> BasicResourceBundle::LoadMaterial(std::string_view name) {
    const Handle<engine::Material> material = LoadResource<engine::Material>(name);
    // Materials fetched through LoadResource directly miss this step.
    if (material)
        ARenderSystem::UpdateGpuGrade(material);
    return material;
}

Handle<engine::Texture2D> BasicResourceBundle::LoadTexture(std::string_view name) {
    return LoadResource<engine::Texture2D>(name);
}

Handle<engine::ComputeShader> BasicResourceBundle::LoadComputeShader(std::string_view name) {
    return LoadResource<engine::ComputeShader>(name);
}

// A stringValue decides alone, even if Find has no result. Otherwise the bundle's object is tried,
// then the key itself. The item is looked up first because LoadResource would log an unknown name.
Handle<engine::Shader> BasicResourceBundle::TryLoadShader(std::string_view key) {
    const ResourceItem* item = GetItem(key);
    if (item && !item->stringValue.empty())
        return engine::Shader::Find(item->stringValue);
    const Handle<engine::Shader> bundled = item ? LoadResource<engine::Shader>(key) : nullptr;
    return bundled ? bundled : engine::Shader::Find(key);
}

Handle<engine::Material> BasicResourceBundle::CloneMaterial(std::string_view templateName) {
    // Copied because LoadMaterial returns the bundle's shared object, where a caller's changes
    // would show up for everyone.
    if (const Handle<engine::Material> original = LoadMaterial(templateName))
        return engine::Create<engine::Material>(original);
    return engine::Create<engine::Material>(engine::Shader::Find("Corvanta/DefaultShader"));
}
