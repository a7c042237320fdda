/*
 * Gathers the fields of an upload in one list and later sorts them by type into the record's lists
 * of bytes, integer and string pairs. Fields of one type keep their order there, but the order
 * between types is not carried over. Chunks are held by pointer and read only in WriteTo.
 */
#include "tessil/upload/AvatarDataBridge.h"

#include "ECDef.pb.h"

#include <algorithm>

namespace tessil {
namespace {

// The schema's keys are signed; the server field ids fit either way.
int32_t KeyOf(uint32_t key) {
    return static_cast<int32_t>(key);
}

// A null chunk still adds its key but leaves the value unset.
void WriteBytes(schema::AvatarData& record, uint32_t key, const Ptr<DataChunk>& chunk) {
    schema::KeyValueBytes& pair = *record.add_bpair();
    pair.set_key(KeyOf(key));
    if (!chunk)
        return;
    const Storage& storage = chunk->storage();
    std::string& value = *pair.mutable_value();
    value.reserve(storage.size());
    // The bytes may come in several parts, hence the appending.
    const bool read = storage.Visit(0, storage.size(), [&](ByteView part) {
        value.append(reinterpret_cast<const char*>(part.data()), part.size());
        return true;
    });
    if (!read)
        throw std::runtime_error("the bytes of server field " + std::to_string(key) + " cannot be read");
}

} // namespace

void AvatarDataBridge::Add(uint32_t key, Value value) {
    // Turned into null so that WriteBytes leaves the value unset.
    if (const auto* chunk = std::get_if<Ptr<DataChunk>>(&value); chunk && *chunk && (*chunk)->size() == 0)
        value = Ptr<DataChunk>();
    // Adding keys 5, 9 and 5 again leaves 5 with its new value, then 9.
    const auto entry = std::ranges::find(m_entries, key, &std::pair<uint32_t, Value>::first);
    if (entry != m_entries.end())
        entry->second = std::move(value);
    else
        m_entries.emplace_back(key, std::move(value));
}

void AvatarDataBridge::WriteTo(schema::AvatarData& record) const {
    for (const auto& [key, value] : m_entries) {
        if (const auto* chunk = std::get_if<Ptr<DataChunk>>(&value)) {
            WriteBytes(record, key, *chunk);
        } else if (const auto* number = std::get_if<uint32_t>(&value)) {
            schema::KeyValueInteger& pair = *record.add_ipair();
            pair.set_key(KeyOf(key));
            pair.set_value(*number);
        } else {
            schema::KeyValueString& pair = *record.add_spair();
            pair.set_key(KeyOf(key));
            pair.set_value(std::get<std::string>(value));
        }
    }
}

} // namespace tessil
