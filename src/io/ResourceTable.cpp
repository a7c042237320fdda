/*
 * Keeps strings and textures by name and stores both in one framed file: a count with key and
 * value pairs, then a count with name, PNG length and PNG bytes. GetTexture decodes a PNG when its
 * texture is first wanted and keeps the result beside it. WriteTo needs only the PNG, so a table
 * whose textures were never created can still be written. ReadFrom empties the table before it
 * fills it.
 */
#include "io/ResourceTable.h"

#include "core/HostBoxes.h"
#include "engine/base/ThreadPool.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Texture.h"
#include "io/ABinaryReader.h"
#include "io/ABinaryWriter.h"

namespace {

std::size_t ReadSize(AIO::ABinaryReader& reader) {
    try {
        return reader.ReadCount();
    } catch (const engine::InvalidDataError&) {
        throw engine::FormatError("ResourceTable has a count or a length that its file cannot hold.");
    }
}

template <class Map>
void AddOnce(Map& map, const std::string& key, typename Map::mapped_type value) {
    // emplace leaves an existing entry alone and returns false, so a repeated key is refused
    // instead of being dropped silently.
    if (!map.emplace(key, std::move(value)).second)
        throw engine::DuplicateKeyError("ResourceTable has the key twice: " + key);
}

} // namespace

std::vector<std::string> ResourceTable::textureNames() const {
    std::vector<std::string> names;
    names.reserve(_TexMap.size());
    for (const auto& entry : _TexMap)
        names.push_back(entry.first);
    return names;
}

Handle<engine::Texture2D> ResourceTable::GetTexture(const std::string& name) {
    const auto found = _TexMap.find(name);
    if (found == _TexMap.end())
        return {};
    StoredTexture& stored = found->second;
    if (!stored.texture)
        stored.texture = engine::Create<engine::Texture2D>(engine::DecodePng(stored.png), true);
    if (stored.texture->IsCreated())
        return stored.texture;

    // Only the texture is dropped; the PNG stays, so a later call tries to create it again.
    stored.texture.Reset();
    HostBoxes::ShowCritical({}, HostBoxes::Text("MemoryError"), TipCriticalErrorWindow::ActionType::QuitApp);
    return {};
}

void ResourceTable::SetTexture(const std::string& name, Owned<engine::Texture2D> texture) {
    // Encoded before the next line moves the texture away. If this throws, the old entry is
    // untouched.
    Bytes png = engine::EncodePng(texture->GetImage());
    _TexMap[name] = {std::move(png), std::move(texture)};
}

void ResourceTable::Clear() {
    _StrMap.clear();
    _TexMap.clear();
}

AIO::FileTag ResourceTable::headerTag() const {
    return AIO::FileInfo::MakeTag("restbl__");
}

void ResourceTable::WriteTo(AIO::ABinaryWriter& writer) const {
    writer.WriteCount(_StrMap.size());
    for (const auto& [key, value] : _StrMap) {
        writer.WriteObsolete(key);
        writer.WriteObsolete(value);
    }
    writer.WriteCount(_TexMap.size());
    for (const auto& [name, stored] : _TexMap) {
        writer.WriteObsolete(name);
        writer.WriteCount(stored.png.size());
        writer.WriteBytesWithoutLength(stored.png);
    }
}

void ResourceTable::ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& /*header*/) {
    Clear();
    for (std::size_t left = ReadSize(reader); left > 0; --left) {
        // The key needs a statement of its own: as two arguments of one call, the reads could run
        // in either order and swap key and value.
        const std::string key = reader.ReadStringObsolete();
        AddOnce(_StrMap, key, reader.ReadStringObsolete());
    }
    for (std::size_t left = ReadSize(reader); left > 0; --left) {
        const std::string name = reader.ReadStringObsolete();
        AddOnce(_TexMap, name, {reader.ReadBytes(static_cast<int>(ReadSize(reader)))});
        // On a worker the first test fails and the textures stay encoded. On the main thread each
        // is created at once; if that fails, GetTexture has already shown the box, so reading
        // stops without an exception and keeps the entries read so far.
        if (engine::IsMainThread() && !GetTexture(name))
            return;
    }
}
