/*
 * Stores named files in archives and keeps a registry of the archives that were added by name. An
 * archive is filled either file by file, to be written out as a frame, or by loading such a frame,
 * after which it enters the registry. Lookups copy a pointer out while they hold the registry's
 * mutex and use it after the lock is released. That works without a lock per archive because a
 * registered archive is no longer changed.
 */
#include "tessil/assets/ResourceArchive.h"

#include "tessil/api/assets.h"
#include "tessil/core/Environment.h"
#include "tessil/io/BinaryReader.h"
#include "tessil/io/BinaryWriter.h"

#include <fmt/format.h>

#include <mutex>

namespace tessil {

namespace {

class Registry final : public Service {
public:
    struct Entry {
        Ptr<ResourceArchive> archive;
        bool autoRemove = true;
    };

    void Shutdown(bool clearEverything) override {
        const std::scoped_lock lock(mutex);
        // An ordinary shutdown keeps the entries that were added with autoRemove off; clearing
        // everything drops those too.
        std::erase_if(entries, [&](const auto& entry) { return clearEverything || entry.second.autoRemove; });
    }

    /// The main thread changes the entries and the library's threads read them; an added archive never changes.
    std::mutex mutex;
    // The transparent comparison lets a string_view be looked up without building a string.
    std::map<std::string, Entry, std::less<>> entries;
};

Registry g_registry;

// Building a std::string from null is undefined, so null is turned into an exception first.
std::string NameOf(const char* text) {
    if (!text)
        throw std::invalid_argument("null name");
    return text;
}

bool AddCopy(TessilHandle archive, const std::string& name, const uint8_t* data, int32_t length) {
    // A null pointer with length 0 is accepted and gives an empty file.
    if (length < 0 || (length > 0 && !data))
        throw std::invalid_argument("no bytes for " + name);
    // Bytes copies the range, so the caller may free its buffer afterwards.
    Cast<ResourceArchive>(archive).Add(name, New<DataChunk>(Bytes(data, data + length)));
    return true;
}

} // namespace

// Type 3 with heel grade 2 gives "standard/3/2". Adding and loading both build the name here, so
// the two sides cannot drift apart.
std::string ResourceArchive::StandardDataName(uint32_t dataType, int32_t heelGrade) {
    return fmt::format("standard/{}/{}", dataType, heelGrade);
}

// Type 3 with meshes 10 and 12 gives "standard/3/10-12"; the order of the two codes matters.
std::string ResourceArchive::VertMatchDataName(uint32_t dataType, uint32_t meshCode, uint32_t matchMeshCode) {
    return fmt::format("standard/{}/{}-{}", dataType, meshCode, matchMeshCode);
}

void ResourceArchive::Add(const std::string& name, Ptr<DataChunk> file) {
    // `emplace` leaves an existing entry as it is, so the first file stays when the second is
    // refused.
    if (!m_files.emplace(name, std::move(file)).second)
        throw std::invalid_argument("the archive has two files named " + name);
}

Ptr<DataChunk> ResourceArchive::Find(std::string_view name) const {
    const auto found = m_files.find(name);
    return found == m_files.end() ? nullptr : found->second;
}

void ResourceArchive::WriteBody(BinaryWriter& writer) const {
    writer.WriteCount(m_files.size());
    // The map is sorted by name, so the order in which files were added does not affect the order
    // written.
    for (const auto& [name, file] : m_files) {
        writer.WriteString(name);
        writer.WriteChunk(file.get());
    }
}

void ResourceArchive::ReadBody(BinaryReader& reader, uint32_t /*version*/) {
    m_files.clear();
    // The check of the reader ends the loop at the first failed read instead of running through a
    // count that the data cannot fill.
    for (size_t left = reader.ReadCount(sizeof(uint32_t)); left > 0 && reader.ok(); --left) {
        const std::string name = reader.ReadString();
        const Ptr<DataChunk> file = reader.ReadChunk();
        // An empty chunk stands in for null, so that a null from Find means only that the name is
        // absent.
        Add(name, file ? file : New<DataChunk>(Bytes()));
    }
}

Ptr<ResourceArchive> FindArchive(std::string_view name) {
    const std::scoped_lock lock(g_registry.mutex);
    const auto found = g_registry.entries.find(name);
    return found == g_registry.entries.end() ? nullptr : found->second.archive;
}

Ptr<DataChunk> FindArchivedFile(std::string_view name) {
    const std::scoped_lock lock(g_registry.mutex);
    // Archives are searched in the order of their names: if "a" and "b" both hold the file, the
    // one in "a" is returned.
    for (const auto& entry : g_registry.entries) {
        if (Ptr<DataChunk> file = entry.second.archive->Find(name))
            return file;
    }
    return nullptr;
}

} // namespace tessil

using namespace tessil;

TessilHandle AModules_ResourceArchive_New() {
    return Guard([]() -> TessilHandle { return New<ResourceArchive>().Detach(); });
}

bool AModules_ResourceArchive_AddFile(TessilHandle archive, const char* name, const uint8_t* data, int32_t length) {
    return Guard([&] { return AddCopy(archive, NameOf(name), data, length); });
}

bool AModules_ResourceArchive_AddStandardData(TessilHandle archive, uint32_t dataType, int32_t heelGrade,
                                              const uint8_t* data, int32_t length) {
    return Guard(
        [&] { return AddCopy(archive, ResourceArchive::StandardDataName(dataType, heelGrade), data, length); });
}

bool AModules_ResourceArchive_AddVertMatchData(TessilHandle archive, uint32_t dataType, uint32_t meshCode,
                                               uint32_t matchMeshCode, const uint8_t* data, int32_t length) {
    return Guard([&] {
        return AddCopy(archive, ResourceArchive::VertMatchDataName(dataType, meshCode, matchMeshCode), data, length);
    });
}

bool AModules_ResourceManager_AddArchive(const char* name, TessilHandle stream, bool autoRemove) {
    return Guard([&] {
        const auto archive = New<ResourceArchive>();
        // Loading happens before the lock is taken, so lookups on other threads do not wait for
        // the parsing.
        if (!Load(*archive, DataChunk(Cast<Stream>(stream).storage())))
            throw std::runtime_error(fmt::format("the resource archive \"{}\" is damaged", NameOf(name)));
        const std::scoped_lock lock(g_registry.mutex);
        Registry::Entry& entry = g_registry.entries[NameOf(name)];
        // A new entry starts with autoRemove true, so the first call sets it to its argument. Once
        // false it stays false, even if the same name is added again with true; the archive itself
        // is replaced each time.
        entry = {archive, entry.autoRemove && autoRemove};
        return true;
    });
}

bool AModules_ResourceManager_HasArchive(const char* name) {
    return Guard([&] {
        const std::scoped_lock lock(g_registry.mutex);
        return g_registry.entries.contains(NameOf(name));
    });
}

void AModules_ResourceManager_RemoveArchive(const char* name) {
    Guard([&] {
        const std::scoped_lock lock(g_registry.mutex);
        // Removes the entry whatever its autoRemove says; an unknown name changes nothing.
        g_registry.entries.erase(NameOf(name));
    });
}
