/*
 * Collects named objects and passes them to BundleFile::Encode in the order in which they were
 * added. The typed methods build the JSON properties that the loaders in AssetKind.cpp read back,
 * and end in Add. Names are taken as they are, so a reference to an absent texture or shader shows
 * up on loading.
 */
#include "engine/assets/AssetBundleWriter.h"

#include "engine/assets/AssetKind.h"
#include "engine/assets/BundleFile.h"

namespace engine {

using Json = nlohmann::ordered_json;

void AssetBundleWriter::AddBytes(std::string name, std::vector<std::uint8_t> bytes) {
    Add(std::move(name), AssetKind::kText, Json::object(), std::move(bytes));
}

void AssetBundleWriter::AddText(std::string name, std::string_view text) {
    AddBytes(std::move(name), {text.begin(), text.end()});
}

void AssetBundleWriter::AddTexture(std::string name, std::vector<std::uint8_t> png, const TextureSettings& settings) {
    // The loader requires both keys, so they are written even at their defaults.
    Add(std::move(name), AssetKind::kTexture, {{"mipmaps", settings.mipmaps}, {"clamp", settings.clamp}},
        std::move(png));
}

void AssetBundleWriter::AddMaterial(std::string name, const MaterialDescription& material) {
    Json vectors = Json::object();
    // Becomes an array of four numbers in the order x, y, z, w, which LoadMaterial reads by
    // position.
    for (const auto& [property, value] : material.vectors)
        vectors[property] = {value.x, value.y, value.z, value.w};

    Json properties{{"shader", material.shader},     {"floats", material.floats},     {"vectors", vectors},
                    {"textures", material.textures}, {"keywords", material.keywords}, {"tags", material.tags}};
    // Left out when unset; the loader then keeps the queue that the new material already has.
    if (material.renderQueue)
        properties["renderQueue"] = *material.renderQueue;
    Add(std::move(name), AssetKind::kMaterial, std::move(properties));
}

void AssetBundleWriter::AddShader(std::string name, const std::string& shaderName) {
    Add(std::move(name), AssetKind::kShader, {{"shader", shaderName}});
}

void AssetBundleWriter::AddComputeShader(std::string name, const std::string& shaderName) {
    Add(std::move(name), AssetKind::kComputeShader, {{"shader", shaderName}});
}

void AssetBundleWriter::Add(std::string name, std::string_view typeName, Json properties,
                            std::vector<std::uint8_t> data) {
    m_items.push_back({std::move(name), std::string(typeName), std::move(properties), std::move(data)});
}

std::vector<std::uint8_t> AssetBundleWriter::ToBytes() const {
    std::vector<BundleFile::Entry> entries;
    entries.reserve(m_items.size());
    // The entries view the items' bytes without copying them, so the items must outlive the call
    // to Encode.
    for (const Item& item : m_items)
        entries.push_back({item.name, item.typeName, item.properties, item.data});
    return BundleFile::Encode(entries);
}

} // namespace engine
