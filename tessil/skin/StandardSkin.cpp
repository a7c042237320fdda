/*
 * Finds archived files by name or by standard number, turns them into GL textures, small copies
 * and the geometry of the neck, and holds these in one cache until Shutdown empties it. Small
 * builds on Texture, so asking for a small copy also loads the full map. A missing file throws
 * before its entry is made, so the next call tries again. Digest works on the raw files instead
 * and parses none of them.
 */
#include "tessil/skin/StandardSkin.h"

#include "tessil/assets/ResourceArchive.h"
#include "tessil/core/Environment.h"
#include "tessil/data/DataObject.h"
#include "tessil/data/FaceData.h"
#include "tessil/io/Crc.h"
#include "tessil/shaping/PointTree.h"
#include "tessil/texture/TextureFamily.h"

namespace tessil::StandardSkin {
namespace {

/// Indexed by Map.
constexpr std::array kFileNames{"HeadTexture", "HeadNormal", "HeadGMSA", "SkinMask", "EyebrowMask", "BodyTexture"};

/// The numbers of the standard data in the archives.
enum class Data : uint32_t { BodyMesh = 0, NeckSeam = 2, HeadMesh = 6, DecalTriangles = 13 };

struct Cache final : Service {
    Cache() = default;
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;
    // It outlives the context, and with it whatever no shutdown has freed.
    ~Cache() override { textures.Detach(); }

    // Empties the cache whatever the flag says. References handed out by Small and neck() dangle
    // afterwards, so no caller may hold one across a shutdown; the next call loads the piece anew.
    void Shutdown(bool /*clearEverything*/) override {
        textures = nullptr;
        thumbnails.clear();
        neck.reset();
        digest.reset();
    }

    Ptr<TextureFamily> textures;
    std::map<Map, Thumbnail> thumbnails;
    std::optional<Neck> neck;
    std::optional<uint32_t> digest;
};

Cache g_cache;

/// Null when no archive holds a readable file of that name.
template <class T>
Ptr<T> LoadArchived(const std::string& name) {
    const Ptr<DataChunk> file = FindArchivedFile(name);
    const Ptr<T> object = New<T>();
    // A missing file and one that Load rejects both end as null, so callers need a single check.
    return file && Load(*object, *file) ? object : nullptr;
}

template <class T>
Ptr<DataObject<T>> LoadStandard(Data data) {
    return LoadArchived<DataObject<T>>(ResourceArchive::StandardDataName(static_cast<uint32_t>(data), 0));
}

Neck LoadNeck() {
    const auto line = LoadStandard<Mesh>(Data::NeckSeam);
    const auto head = LoadStandard<Mesh>(Data::HeadMesh);
    const auto body = LoadStandard<Mesh>(Data::BodyMesh);
    if (!line || !head || !body)
        throw std::runtime_error("no resource archive holds the neck seam, the head and the body");
    // Without vertices in the head there is nothing to look a seam point up in, and without its
    // first uv set nothing to read there.
    if (line->value().channels.vertices.empty() || head->value().channels.vertices.empty() ||
        head->value().uvs[0].empty())
        throw std::runtime_error("the standard neck seam or head is empty, so the body cannot match the head");

    Neck neck{.body = body->value()};
    const PointTree headVertices = PointTree::Of(head->value().channels.vertices);
    // The seam mesh gives only positions. Its uv is borrowed from the head vertex that comes first
    // in the blend the tree finds around that position.
    for (const glm::vec3& position : line->value().channels.vertices)
        neck.seam.push_back({position, head->value().uvs[0][headVertices.Around(position).blend.vertices[0]]});
    return neck;
}

} // namespace

GLuint Texture(Map map) {
    if (!g_cache.textures)
        g_cache.textures = New<TextureFamily>();
    const auto key = static_cast<uint32_t>(map);
    if (!g_cache.textures->Find(key)) {
        const std::string name = kFileNames.at(key);
        const auto entity = LoadArchived<TextureEntity>(name);
        if (!entity)
            throw std::runtime_error("no resource archive holds the texture " + name);
        g_cache.textures->Load(key, *entity, true);
    }
    return g_cache.textures->At(key).texHandle;
}

const Thumbnail& Small(Map map) {
    // The texture is looked up on each call, but the copy, which waits for the GPU, is made only
    // when the map has none yet. Entries of a std::map stay in place as others are added, so
    // earlier references remain good.
    return g_cache.thumbnails.try_emplace(map, Texture(map)).first->second;
}

glm::vec4 Rectangle(Region region) {
    // The table is read from the archive on each call, so a caller that needs a rectangle
    // repeatedly should hold on to it.
    const auto table = LoadStandard<DecalTriangles>(Data::DecalTriangles);
    if (!table)
        throw std::runtime_error("no resource archive holds the regions of the face");
    return table->value().regions.at(static_cast<size_t>(region));
}

uint32_t Digest() {
    if (g_cache.digest)
        return *g_cache.digest;
    std::vector<std::string> names(kFileNames.begin(), kFileNames.end());
    for (const Data data : {Data::BodyMesh, Data::NeckSeam, Data::HeadMesh, Data::DecalTriangles})
        names.push_back(ResourceArchive::StandardDataName(static_cast<uint32_t>(data), 0));
    uint32_t digest = 0;
    for (const std::string& name : names) {
        const Ptr<DataChunk> file = FindArchivedFile(name);
        const std::optional<uint32_t> crc = file ? Crc32(file->storage()) : std::nullopt;
        // The first word tells a file without a CRC, {0, 0}, from a file whose CRC happens to be
        // zero, {1, 0}.
        const uint32_t words[] = {crc.has_value(), crc.value_or(0)};
        // The digest so far goes into the next CRC, so the order of the names counts as well:
        // reordering Map or the list above changes the result.
        digest = Crc32({reinterpret_cast<const uint8_t*>(words), sizeof(words)}, digest);
    }
    return *(g_cache.digest = digest);
}

const Neck& neck() {
    if (!g_cache.neck)
        g_cache.neck = LoadNeck();
    return *g_cache.neck;
}

} // namespace tessil::StandardSkin
