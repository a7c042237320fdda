/*
 * Stores materials and groups of materials in a versioned binary layout and reads back older
 * versions of it. A material names its textures by index into a table, which is either its own or
 * its group's. Writing uses the newest layout, while reading picks its steps by the version in the
 * header. The order of the reads has to mirror the order of the writes. A group reads its
 * materials first and then hands the shared table to those that ask for it; until then such a
 * material has no table.
 */
#include "document/entities/MaterialDataEntity.h"

#include "document/entities/TextureDataEntity.h"
#include "io/ABinaryWriter.h"
#include "io/Utility.h"

namespace ADE {
namespace {

using Reader = AIO::ABinaryReader;
using Writer = AIO::ABinaryWriter;

// The first version that has each of these.
constexpr std::uint32_t kNamesVersion = 1;
constexpr std::uint32_t kTextureFormatVersion = 2;
constexpr std::uint32_t kNativeTexturesVersion = 3;
constexpr std::uint32_t kTextureTableVersion = 4;
constexpr std::uint32_t kKeywordsVersion = 5;
constexpr std::uint32_t kSharedTableVersion = 7;
constexpr std::uint32_t kGuidVersion = 8;
// Compared with the version in the group's header, which counts separately from the material's: a
// group is now at 2, a material at 8.
constexpr std::uint32_t kGroupSharedTableVersion = 2;

// Given to textures read from versions below 2, which store no format of their own.
constexpr std::uint32_t kArgb32Format = 5;

// The count comes first, then each name followed by its value, as ReadParams expects. `write` is
// the writer's method for the value type.
template <class Value, class Argument>
void WriteParams(Writer& writer, const MaterialDataEntity::Params<Value>& params, void (Writer::*write)(Argument)) {
    writer.WriteCount(params.size());
    for (const auto& [name, value] : params) {
        writer.WriteObsolete(name);
        (writer.*write)(value);
    }
}

template <class Value>
MaterialDataEntity::Params<Value> ReadParams(Reader& reader, Value (Reader::*read)()) {
    // A vector of pairs, not a map, so the stored order and repeated names survive a round trip.
    MaterialDataEntity::Params<Value> params(reader.ReadCount(sizeof(Value)));
    for (auto& [name, value] : params) {
        name = reader.ReadStringObsolete();
        value = (reader.*read)();
    }
    return params;
}

void WriteTextureTable(Writer& writer, const TextureTablePtr& table) {
    // A missing table is written as a count of 0, so it comes back as an empty table and not as
    // null.
    writer.WriteCount(table ? table->Length() : 0);
    if (!table)
        return;
    for (const Ref<TextureDataEntity>& texture : *table)
        writer.WriteNativeEmbededObject(texture);
}

TextureTablePtr ReadTextureTable(Reader& reader) {
    auto table = std::make_shared<AvatarTextureDataArray>(reader.ReadCount());
    for (int i = 0; i < table->Length(); ++i)
        (*table)[i] = reader.ReadNativeEmbededObject<TextureDataEntity>();
    return table;
}

/// A table's length is fixed, so this makes a longer one. Returns the texture's index.
std::int32_t Append(TextureTablePtr& table, Ref<TextureDataEntity> texture) {
    // With two textures in the table, the new one has length 3, places 0 and 1 are copied, the
    // texture goes to 2, and 2 is returned. A null table gives index 0.
    const int index = table ? table->Length() : 0;
    auto longer = std::make_shared<AvatarTextureDataArray>(index + 1);
    for (int i = 0; i < index; ++i)
        (*longer)[i] = (*table)[i];
    (*longer)[index] = std::move(texture);
    // Only this pointer moves to the longer table. Whoever else holds the old one keeps it at its
    // old length.
    table = std::move(longer);
    return index;
}

Ref<TextureDataEntity> ReadChunkTexture(Reader& reader, std::uint32_t version) {
    auto texture = MakeRef<TextureDataEntity>();
    // The pixels come before the format in the stream, so these two reads cannot be swapped.
    texture->setTextureBuffer(reader.ReadDataChunk());
    texture->setFormat(version >= kTextureFormatVersion ? reader.ReadUInt32() : kArgb32Format);
    return texture;
}

} // namespace

void MaterialDataEntity::AddTexture(std::string name, Ref<TextureDataEntity> texture) {
    // This changes the material's own pointer only. It suits a material that does not use the
    // shared table, because WriteTo leaves the table out when `useSharedTextureTable` is set.
    textureParams.emplace_back(std::move(name), Append(textureTable, std::move(texture)));
}

void MaterialDataEntity::WriteTo(Writer& writer) const {
    writer.Write(guid);
    writer.Write(shaderName);
    writer.Write(materialName);
    WriteParams(writer, colorParams, &Writer::WriteColorObsolete);
    // `Write` is overloaded, so the template arguments are spelled out to choose the overload for
    // the value type.
    WriteParams<float, float>(writer, floatParams, &Writer::Write);
    WriteParams(writer, vector4Params, &Writer::WriteVector4Obsolete);
    WriteParams<std::int32_t, std::int32_t>(writer, keywordParams, &Writer::Write);
    writer.Write(useSharedTextureTable);
    // The flag precedes the table, since the reader must know whether a table follows or the
    // texture indices come next.
    if (!useSharedTextureTable)
        WriteTextureTable(writer, textureTable);
    WriteParams<std::int32_t, std::int32_t>(writer, textureParams, &Writer::Write);
}

void MaterialDataEntity::ReadFrom(Reader& reader, const AIO::FileInfo& header) {
    // Version 8 added the guid and also changed how the names are encoded. Versions 1 to 7 have
    // two names in the older encoding, and version 0 has none, which leaves the fields as they
    // were.
    if (header.ver >= kGuidVersion) {
        guid = reader.ReadString();
        shaderName = reader.ReadString();
        materialName = reader.ReadString();
    } else if (header.ver >= kNamesVersion) {
        shaderName = reader.ReadStringObsolete();
        materialName = reader.ReadStringObsolete();
    }
    colorParams = ReadParams(reader, &Reader::ReadColorObsolete);
    floatParams = ReadParams(reader, &Reader::ReadSingle);
    vector4Params = ReadParams(reader, &Reader::ReadVector4Obsolete);
    if (header.ver >= kKeywordsVersion)
        keywordParams = ReadParams(reader, &Reader::ReadInt32);

    // The version is tested first so that the boolean is read only where it was stored; otherwise
    // the read would eat into the next field.
    useSharedTextureTable = header.ver >= kSharedTableVersion && reader.ReadBoolean();
    // Versions below 4 keep each name beside its texture and have no separate index list, so
    // nothing is left to read afterwards.
    if (header.ver < kTextureTableVersion)
        return ReadOldTextureBlock(reader, header.ver);
    // A shared table stays null here until MaterialArrayDataEntity::ReadFrom sets it.
    textureTable = useSharedTextureTable ? nullptr : ReadTextureTable(reader);
    textureParams = ReadParams(reader, &Reader::ReadInt32);
}

void MaterialDataEntity::ReadOldTextureBlock(Reader& reader, std::uint32_t version) {
    textureTable = std::make_shared<AvatarTextureDataArray>(reader.ReadCount());
    textureParams.clear();
    // Entry i supplies both the name and the texture at place i, so two entries give the
    // parameters (first name, 0) and (second name, 1). Version 3 stores the texture as an embedded
    // object, earlier ones as a data chunk.
    for (int i = 0; i < textureTable->Length(); ++i) {
        textureParams.emplace_back(reader.ReadStringObsolete(), i);
        (*textureTable)[i] = version >= kNativeTexturesVersion ? reader.ReadNativeEmbededObject<TextureDataEntity>()
                                                               : ReadChunkTexture(reader, version);
    }
}

void MaterialDataEntity::OnDestroy() {
    Framed::OnDestroy();
    // A shared table is left alone, because clearing it would empty it for the other materials of
    // the group too. The group clears it.
    if (textureTable && !useSharedTextureTable)
        textureTable->Clear();
}

void MaterialArrayDataEntity::setItem(std::size_t index, Ref<MaterialDataEntity> material) {
    // Setting index 3 in a group of one makes its length 4 and leaves places 1 and 2 empty.
    if (index >= _MaterialDatas.size())
        _MaterialDatas.resize(index + 1);
    _MaterialDatas.at(index) = std::move(material);
}

std::int32_t MaterialArrayDataEntity::AddSharedTexture(Ref<TextureDataEntity> texture) {
    // WriteTo stores the shared table only when this is set.
    sharedTextureTableValid = true;
    return Append(sharedTextureTable, std::move(texture));
}

void MaterialArrayDataEntity::WriteTo(Writer& writer) const {
    writer.WriteEmbedObjectArray(_MaterialDatas);
    writer.Write(sharedTextureTableValid);
    if (sharedTextureTableValid)
        WriteTextureTable(writer, sharedTextureTable);
}

void MaterialArrayDataEntity::ReadFrom(Reader& reader, const AIO::FileInfo& header) {
    _MaterialDatas = reader.ReadEmbededObjectArray<MaterialDataEntity>();
    sharedTextureTableValid = header.ver >= kGroupSharedTableVersion && reader.ReadBoolean();
    if (!sharedTextureTableValid)
        return;
    sharedTextureTable = ReadTextureTable(reader);
    // The materials were read before the table, so it is handed out now. They all get the same
    // table, not copies, and empty places are skipped.
    for (const Ref<MaterialDataEntity>& material : _MaterialDatas) {
        if (material && material->useSharedTextureTable)
            material->textureTable = sharedTextureTable;
    }
}

void MaterialArrayDataEntity::OnDestroy() {
    Framed::OnDestroy();
    if (sharedTextureTable)
        sharedTextureTable->Clear();
    UnGrabArray(_MaterialDatas);
}

} // namespace ADE

bool ABase::Utility::IsNullOrEmpty(const ADE::MaterialArrayDataEntity* materials) {
    // A group whose places are all empty still has a length, so it does not count as empty here.
    return !materials || materials->Length() == 0;
}
