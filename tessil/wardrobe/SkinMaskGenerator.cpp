#include "tessil/wardrobe/SkinMaskGenerator.h"

#include "tessil/api/wardrobe.h"
#include "tessil/core/Environment.h"
#include "tessil/data/DataObject.h"
#include "tessil/io/BinaryReader.h"
#include "tessil/io/BinaryWriter.h"
#include "tessil/io/Crc.h"
#include "tessil/io/DataChunk.h"
#include "tessil/io/Serializable.h"
#include "tessil/skin/LayoutMap.h"
#include "tessil/wardrobe/Coverage.h"

#include <zlib.h>

#include <array>

namespace tessil {
namespace {

// How much stays visible inside a garment's edges, in metres.
constexpr float kMargin = 0.015f;
constexpr float kAnimatedMargin = 0.05f;

/// Changes whenever the bake gives other maps for the same garments, so that no map kept before is taken for one
/// that it would make now.
constexpr uint32_t kBakeRevision = 2;
/// Maps kept for each layer, the oldest going first: a few take-ons back and forth find theirs.
constexpr size_t kKeptMaps = 4;

/// 64 bits, a CRC-32 and an Adler-32, so that two inputs whose CRCs collide do not share a kept map.
using Digest = std::array<uint32_t, 2>;

struct Layer {
    Mesh mesh;
    bool covers;
    float margin;
    /// Of all that the layer was added with.
    Digest digest;
    /// Made when the layer first lies above another.
    std::optional<Cover> cover;
};

struct Generator final : Service {
    void Shutdown(bool /*clearEverything*/) override { Clear(); }
    void Clear() {
        skeleton = {};
        layers.clear();
    }
    Layer& At(uint32_t id) {
        const auto layer = layers.find(id);
        Require(layer != layers.end(), "The mask generator has no such layer.");
        return layer->second;
    }

    Skeleton skeleton;
    Digest skeletonDigest{};
    std::map<uint32_t, Layer> layers;
};

Generator g_generator;

Digest DigestOf(TessilHandle chunk, std::initializer_list<uint32_t> more = {}) {
    const Storage& bytes = Cast<DataChunk>(chunk).storage();
    uint32_t crc = 0;
    uLong adler = adler32_z(0, nullptr, 0);
    const auto add = [&](ByteView block) {
        crc = Crc32(block, crc);
        adler = adler32_z(adler, block.data(), block.size());
        return true;
    };
    Require(bytes.Visit(0, bytes.size(), add), "The mask generator cannot read its input.");
    std::vector<uint32_t> words{static_cast<uint32_t>(bytes.size())};
    words.insert(words.end(), more);
    add({reinterpret_cast<const uint8_t*>(words.data()), words.size() * sizeof(uint32_t)});
    return {crc, static_cast<uint32_t>(adler)};
}

/// The visibility maps of one layer for the last few sets of garments over it, newest first, each with what it
/// depends on: the skeleton, the layer and the layers above it, each by its id and the digest of its input.
class KeptMaps final : public Serializable {
public:
    struct Map {
        std::vector<uint32_t> key;
        uint32_t size = 0;
        /// One byte a texel, which every channel of the map repeats.
        Bytes grey;
    };

    FileTag tag() const override { return MakeTag("visible"); }
    uint32_t latestVersion() const override { return 1; }
    void WriteBody(BinaryWriter& writer) const override {
        writer.WriteCount(maps.size());
        for (const Map& map : maps) {
            writer.WriteArray(map.key);
            writer.Write(map.size);
            writer.WriteArray(map.grey);
        }
    }
    void ReadBody(BinaryReader& reader, uint32_t /*version*/) override {
        maps.resize(reader.ReadCount(3 * sizeof(uint32_t)));
        for (Map& map : maps) {
            map.key = reader.ReadArray<uint32_t>();
            map.size = reader.Read<uint32_t>();
            map.grey = reader.ReadArray<uint8_t>();
            if (map.grey.size() != uint64_t{map.size} * map.size)
                reader.Fail();
        }
    }

    std::vector<Map> maps;
};

/// The file's maps; none when it is missing or damaged.
KeptMaps ReadKeptMaps(const std::string& path) {
    KeptMaps kept;
    const std::shared_ptr<Storage> file = Storage::OpenFile(path);
    // Load checks the frame's CRC.
    if (!file || !FillsOneFrame(*file) || !Load(kept, DataChunk(file)))
        kept.maps.clear();
    return kept;
}

std::optional<Pixels> FromGrey(const KeptMaps::Map& map) {
    TextureShape shape{map.size, map.size};
    if (!shape.isValid())
        return std::nullopt;
    Pixels pixels{shape, Bytes(shape.byteSize())};
    for (size_t texel = 0; texel < map.grey.size(); ++texel)
        std::fill_n(pixels.bytes.begin() + static_cast<std::ptrdiff_t>(4 * texel), 4, map.grey[texel]);
    return pixels;
}

/// Nothing when the map is not grey, which the bake never makes.
std::optional<Bytes> ToGrey(const Pixels& pixels) {
    Bytes grey(pixels.bytes.size() / 4);
    for (size_t texel = 0; texel < grey.size(); ++texel) {
        const auto rgba = std::span(pixels.bytes).subspan(4 * texel, 4);
        if (std::ranges::count(rgba, rgba[0]) != 4)
            return std::nullopt;
        grey[texel] = rgba[0];
    }
    return grey;
}

template <class T>
T Read(TessilHandle chunk) {
    DataObject<T> object;
    Require(Load(object, Cast<DataChunk>(chunk)), "The mask generator cannot read its input.");
    return std::move(object.edit());
}

} // namespace

namespace {

Pixels BakeVisibility(uint32_t targetLayer, std::span<const uint32_t> upperLayers) {
    std::vector<const Cover*> covers;
    for (const uint32_t id : upperLayers) {
        Layer& layer = g_generator.At(id);
        if (layer.covers)
            covers.push_back(layer.cover ? &*layer.cover : &layer.cover.emplace(layer.mesh, layer.margin));
    }
    try {
        return VisibilityMap(g_generator.At(targetLayer).mesh, covers);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error("The garment of layer " + std::to_string(targetLayer) +
                                 " cannot be masked: " + error.what());
    }
}

} // namespace

std::vector<uint32_t> VisibilityKey(uint32_t targetLayer, std::span<const uint32_t> upperLayers) {
    const auto digest = [](uint32_t id) { return g_generator.At(id).digest; };
    const Digest& skeleton = g_generator.skeletonDigest;
    std::vector<uint32_t> key{kBakeRevision,          skeleton[0],           skeleton[1], targetLayer,
                              digest(targetLayer)[0], digest(targetLayer)[1]};
    for (const uint32_t id : upperLayers)
        key.insert(key.end(), {id, digest(id)[0], digest(id)[1]});
    return key;
}

Pixels LayerVisibility(uint32_t targetLayer, std::span<const uint32_t> upperLayers, const std::string& keptIn) {
    if (keptIn.empty())
        return BakeVisibility(targetLayer, upperLayers);
    std::vector<uint32_t> key = VisibilityKey(targetLayer, upperLayers);

    KeptMaps kept = ReadKeptMaps(keptIn);
    const auto found = std::ranges::find(kept.maps, key, &KeptMaps::Map::key);
    if (found != kept.maps.end()) {
        if (std::optional<Pixels> pixels = FromGrey(*found))
            return std::move(*pixels);
        kept.maps.erase(found);
    }

    Pixels pixels = BakeVisibility(targetLayer, upperLayers);
    if (std::optional<Bytes> grey = ToGrey(pixels)) {
        kept.maps.insert(kept.maps.begin(), {std::move(key), pixels.shape.width, std::move(*grey)});
        if (kept.maps.size() > kKeptMaps)
            kept.maps.resize(kKeptMaps);
        // Without the file the next build bakes again, which is all that it costs.
        if (const Ptr<DataChunk> file = Save(kept))
            WriteFile(keptIn, file->storage());
    }
    return pixels;
}

} // namespace tessil

using namespace tessil;

void AModules_SkinMaskTexGenerator_ResetForClothesMask(TessilHandle skeletonChunk) {
    Guard([&] {
        g_generator.Clear();
        g_generator.skeleton = Read<Skeleton>(skeletonChunk);
        g_generator.skeletonDigest = DigestOf(skeletonChunk);
    });
}

void AModules_SkinMaskTexGenerator_AddClothesData(uint32_t layer, TessilHandle meshChunk, uint32_t skinOverlayMask,
                                                  bool hasClothAnimation) {
    Guard([&] {
        Mesh mesh = PosedAtRest(Read<Mesh>(meshChunk), g_generator.skeleton);
        const bool covers = skinOverlayMask != 0 && !TrianglesOf(mesh).empty();
        const Digest digest = DigestOf(meshChunk, {skinOverlayMask, hasClothAnimation ? 1U : 0U});
        g_generator.layers.insert_or_assign(
            layer, Layer{std::move(mesh), covers, hasClothAnimation ? kAnimatedMargin : kMargin, digest, std::nullopt});
    });
}

void AModules_SkinMaskTexGenerator_ClearClothesMaskGenerator() {
    g_generator.Clear();
}
