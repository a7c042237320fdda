/*
 * Keeps asset files in a folder beside a table that describes them, and writes the table back when
 * the cache closes. The caller opens the cache with a table of its own, which is filled from the
 * stored one if that was made for the same key. If not, the caller hands over a merged table,
 * which also empties the files folder. In both cases the cache then works on the caller's table
 * object, so records changed there later are part of what closing writes.
 */
#include "tessil/api/assets.h"
#include "tessil/core/Environment.h"
#include "tessil/io/BinaryReader.h"
#include "tessil/io/BinaryWriter.h"
#include "tessil/io/Frame.h"

#include <algorithm>
#include <filesystem>
#include <map>

namespace tessil {

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kLocationPackage = 1;
constexpr std::string_view kRawFileExtension = ".bytes";

/// What a table was made for.
struct TableKey {
    std::string appVersion;
    uint32_t resourceVersion = 0;
    uint32_t resourceCrc = 0;

    bool operator==(const TableKey&) const = default;
};

class AssetInfoTable final : public Serializable {
public:
    /// Null when the file is missing or damaged.
    static Ptr<AssetInfoTable> Read(const std::string& path) {
        const std::shared_ptr<Storage> file = Storage::OpenFile(path);
        const auto table = New<AssetInfoTable>();
        // The null check comes first, so a file that did not open is not parsed at all.
        return file && Load(*table, DataChunk(file)) ? table : nullptr;
    }

    FileTag tag() const override { return MakeTag("astinfo"); }
    uint32_t latestVersion() const override { return 0; }

    // ReadBody reads the fields back in this order, so a change here needs the same change there.
    void WriteBody(BinaryWriter& writer) const override {
        writer.WriteString(key.appVersion);
        writer.Write(key.resourceVersion);
        writer.Write(key.resourceCrc);
        writer.WriteCount(records.size());
        for (const auto& [path, info] : records) {
            writer.WriteString(path);
            for (const uint32_t field : {info.ver, info.crc, info.len, info.loc})
                writer.Write(field);
        }
    }

    void ReadBody(BinaryReader& reader, uint32_t /*version*/) override {
        // Braces evaluate their elements from left to right, so the calls of `next` take the
        // numbers in the order in which they were written. Parentheses would leave that order
        // open.
        const auto next = [&reader] { return reader.Read<uint32_t>(); };
        key = {reader.ReadString(), next(), next()};
        for (size_t left = reader.ReadCount(sizeof(TessilAssetInfo)); left > 0; --left) {
            // A path that occurs twice keeps the fields read last.
            TessilAssetInfo& info = records[reader.ReadString()];
            info = {next(), next(), next(), next()};
        }
    }

    TableKey key;
    std::map<std::string, TessilAssetInfo> records;
};

class AssetCache final : public Service {
public:
    // False leaves the cache without a table but with its paths and key set, which is what
    // StartAfresh builds on. The folder must end in a slash, because the names are simply
    // appended: "c/" and "t" give "c/t" and "c/assets/".
    bool Open(AssetInfoTable& table, const std::string& folder, const std::string& fileName, TableKey key) {
        // Must come before the members change, since it saves the previous table under the
        // previous path and key.
        Close();
        m_tablePath = folder + fileName;
        m_filesFolder = folder + "assets/";
        m_key = std::move(key);
        const Ptr<AssetInfoTable> stored = AssetInfoTable::Read(m_tablePath);
        if (!stored || stored->key != m_key)
            return false;
        table.records = stored->records;
        m_table = &table;
        return true;
    }

    void StartAfresh(AssetInfoTable& table) {
        // Open sets the path even when it returns false.
        if (m_tablePath.empty())
            throw std::logic_error("the asset cache is not open");
        m_table = &table;
        // They belong to another resource version.
        fs::remove_all(m_filesFolder);
    }

    TessilCacheSave SaveFile(const fs::path& name, const Storage& bytes) const {
        if (!m_table)
            throw std::logic_error("the asset cache is not open");
        // Compares whole path components, so "a/../b" is refused while "a..b" passes.
        if (name.is_absolute() || std::find(name.begin(), name.end(), "..") != name.end())
            throw std::invalid_argument("the asset path leaves the cache: " + name.string());
        // Bad bytes are an expected result and are returned as a status, while misuse and failed
        // writes throw.
        if (const std::string damage = Damage(name, bytes); !damage.empty()) {
            LogError("not cached as " + name.string() + ": " + damage);
            return TessilCacheSave_Damaged;
        }
        Write(m_filesFolder + name.string(), bytes);
        return TessilCacheSave_Stored;
    }

    void Close() {
        // Taking the table out first makes a second Close do nothing.
        const Ptr<AssetInfoTable> table = std::exchange(m_table, nullptr);
        if (!table)
            return;
        // The key is stamped only here, so a table merged for a new version is stored under the
        // key of the last Open.
        table->key = m_key;
        // A failed write stays inside this Guard, so that Open can go on with the next table.
        if (const Ptr<DataChunk> file = Save(*table))
            Guard([&] { Write(m_tablePath, file->storage()); });
    }

    void Shutdown(bool /*clearEverything*/) override { Close(); }

private:
    /// Empty when the bytes may be the file.
    static std::string Damage(const fs::path& name, const Storage& bytes) {
        if (bytes.size() == 0)
            return "no bytes";
        // A raw file is one framed file, which vouches for itself; a bundle is checked as it is loaded.
        return name.extension() == kRawFileExtension ? WholeFrameDamage(bytes) : std::string();
    }

    static void Write(const std::string& path, const Storage& bytes) {
        if (!WriteFile(path, bytes))
            throw std::runtime_error("cannot write " + path);
    }

    // Null until Open succeeds or StartAfresh is called, and again after Close; SaveFile throws
    // meanwhile.
    Ptr<AssetInfoTable> m_table;
    TableKey m_key;
    std::string m_tablePath;
    std::string m_filesFolder;
};

AssetCache g_cache;

std::string TextOf(const char* text) {
    return text ? text : "";
}

} // namespace

} // namespace tessil

using namespace tessil;

TessilHandle AssetInfoTable_Create() {
    // Detach passes the reference to the caller, who gives it back through AssetInfoTable_Destroy.
    return Guard([]() -> TessilHandle { return New<AssetInfoTable>().Detach(); });
}

void AssetInfoTable_Destroy(TessilHandle table) {
    Object_UnRef(table);
}

void AssetInfoTable_SetAt(TessilHandle table, const char* key, TessilAssetInfo info) {
    Guard([&] { Cast<AssetInfoTable>(table).records[TextOf(key)] = info; });
}

void AssetInfoTable_ForceOnlyStreamingAssets(TessilHandle table) {
    Guard([&] {
        for (auto& record : Cast<AssetInfoTable>(table).records)
            record.second.loc = kLocationPackage;
    });
}

bool AssetCache_InitializeWithLastCacheAssetInfoTable(TessilHandle table, const char* folder, const char* fileName,
                                                      const char* appVersion, uint32_t resourceVersion,
                                                      uint32_t resourceCrc) {
    return Guard([&] {
        // Also keeps null pointers away from the conversion to std::string below, which does not
        // allow them.
        if (TextOf(folder).empty() || TextOf(fileName).empty())
            throw std::invalid_argument("the asset cache needs a folder and a file name");
        return g_cache.Open(Cast<AssetInfoTable>(table), folder, fileName,
                            {TextOf(appVersion), resourceVersion, resourceCrc});
    });
}

void AssetCache_SetMergedAssetInfoTable(TessilHandle table, const char* packagedTablePath) {
    Guard([&] {
        AssetInfoTable& merged = Cast<AssetInfoTable>(table);
        // `merge` moves over only the paths that are absent from the target, so where both tables
        // have "a", the caller's record stays. A packaged table that cannot be read adds nothing.
        if (const Ptr<AssetInfoTable> packaged = packagedTablePath ? AssetInfoTable::Read(packagedTablePath) : nullptr)
            merged.records.merge(packaged->records);
        g_cache.StartAfresh(merged);
    });
}

int32_t AssetCache_SaveFile(const char* assetPath, const char* postfix, TessilHandle stream) {
    return Guard([&]() -> int32_t {
        return g_cache.SaveFile(TextOf(assetPath) + TextOf(postfix), *Cast<Stream>(stream).storage());
    });
}

void AssetCache_Shutdown() {
    Guard([] { g_cache.Close(); });
}
