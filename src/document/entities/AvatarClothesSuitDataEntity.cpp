/*
 * Stores a suit as bare item ids in one fixed order without version checks, so WriteTo and
 * ReadFrom must change together.
 */
#include "document/entities/AvatarClothesSuitDataEntity.h"

#include "io/ABinaryReader.h"
#include "io/ABinaryWriter.h"

namespace ADE {
namespace {

using Items = std::vector<AvatarClothesSuitDataEntity::ClothesItem>;

// The count goes first, so an empty list is stored as just a zero count.
void WriteIds(AIO::ABinaryWriter& writer, const Items& items) {
    writer.WriteCount(items.size());
    for (const auto& item : items)
        writer.WriteObsolete(item.id);
}

Items ReadIds(AIO::ABinaryReader& reader) {
    Items items;
    // The loop variable is a non-const reference so that each string is moved out of the array
    // rather than copied.
    for (std::string& id : reader.ReadStringArrayObsolete())
        items.push_back({std::move(id)});
    return items;
}

} // namespace

void AvatarClothesSuitDataEntity::WriteTo(AIO::ABinaryWriter& writer) const {
    WriteIds(writer, clothLayers);
    WriteIds(writer, ornamentItems);
    writer.WriteObsolete(sockItem.id);
    writer.WriteObsolete(shoeItem.id);
    WriteIds(writer, decorationItems);
}

void AvatarClothesSuitDataEntity::ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo&) {
    clothLayers = ReadIds(reader);
    ornamentItems = ReadIds(reader);
    sockItem.id = reader.ReadStringObsolete();
    shoeItem.id = reader.ReadStringObsolete();
    decorationItems = ReadIds(reader);
}

} // namespace ADE
