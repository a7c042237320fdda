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

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>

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
    /// Shared with the bakes begun on other threads, which outlive the layer.
    std::shared_ptr<const Mesh> mesh;
    bool covers;
    float margin;
    /// Of all that the layer was added with.
    Digest digest;
    /// Made when the layer first lies above another.
    std::optional<Cover> cover;
};

/// A map baked on the library's threads before a build asks for it. Whichever of the worker and the build comes
/// first bakes it; the other waits for the result, so a bake that a shutdown drops is still made.
struct BegunBake {
    std::vector<uint32_t> key;
    /// Holds the meshes until it has run.
    std::function<Pixels()> bake;
    std::promise<Pixels> made;
    std::shared_future<Pixels> result = made.get_future().share();
    std::atomic<bool> claimed{false};

    /// True when this call baked, false when another had claimed the bake.
    bool Run() {
        if (claimed.exchange(true))
            return false;
        try {
            made.set_value(bake());
        } catch (...) {
            made.set_exception(std::current_exception());
        }
        bake = nullptr;
        return true;
    }
    bool Finished() const { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
};

/// Bakes begun ahead that no build has taken yet, the oldest going first.
constexpr size_t kBegunBakes = 4;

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

/// Files of kept maps read and checked in this process.
std::atomic<uint64_t> g_keptFilesRead{0};

/// The file's maps; none when it is missing or damaged.
KeptMaps ReadKeptMaps(const std::string& path) {
    ++g_keptFilesRead;
    KeptMaps kept;
    const std::shared_ptr<Storage> file = Storage::OpenFile(path);
    // Load checks the frame's CRC.
    if (!file || !FillsOneFrame(*file) || !Load(kept, DataChunk(file)))
        kept.maps.clear();
    return kept;
}

/// What tells a file's contents apart from those it had before, short of reading it: none when it is missing.
struct FileStamp {
    std::filesystem::file_time_type written{};
    uintmax_t size = 0;
    bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> StampOf(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_time_type written = std::filesystem::last_write_time(path, error);
    if (error)
        return std::nullopt;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        return std::nullopt;
    return FileStamp{written, size};
}

/// The maps of a file as BeginVisibility read it, handed on to the build that follows, which takes them unless the
/// file has been written since.
struct KeptRead {
    std::string path;
    std::optional<FileStamp> stamp;
    std::vector<KeptMaps::Map> maps;
};

struct Generator final : Service {
    void Shutdown(bool /*clearEverything*/) override {
        Clear();
        begun.clear();
        read.clear();
    }
    void Clear() {
        skeleton = {};
        layers.clear();
        previous.clear();
    }
    Layer& At(uint32_t id) {
        const auto layer = layers.find(id);
        Require(layer != layers.end(), "The mask generator has no such layer.");
        return layer->second;
    }

    Skeleton skeleton;
    Digest skeletonDigest{};
    std::map<uint32_t, Layer> layers;
    /// The layers before the last reset to the same skeleton, which a layer added again with the same input takes
    /// instead of reading and posing its mesh anew.
    std::map<uint32_t, Layer> previous;
    std::vector<std::shared_ptr<BegunBake>> begun;
    /// The files that BeginVisibility read and no build has taken yet, the oldest going first, until the pass ends.
    std::vector<KeptRead> read;
};

Generator g_generator;
/// Maps that a build baked itself, not taking one begun ahead.
std::atomic<uint64_t> g_bakedInPlace{0};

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

Pixels VisibilityOf(uint32_t targetLayer, const Mesh& target, std::span<const Cover* const> covers) {
    try {
        return VisibilityMap(target, covers);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error("The garment of layer " + std::to_string(targetLayer) +
                                 " cannot be masked: " + error.what());
    }
}

Pixels BakeVisibility(uint32_t targetLayer, std::span<const uint32_t> upperLayers) {
    std::vector<const Cover*> covers;
    for (const uint32_t id : upperLayers) {
        Layer& layer = g_generator.At(id);
        if (layer.covers)
            covers.push_back(layer.cover ? &*layer.cover : &layer.cover.emplace(*layer.mesh, layer.margin));
    }
    return VisibilityOf(targetLayer, *g_generator.At(targetLayer).mesh, covers);
}

/// The map of the bake begun for the key, which leaves the begun ones; nothing when none was begun.
std::optional<Pixels> TakeBegun(const std::vector<uint32_t>& key) {
    const auto found = std::ranges::find(g_generator.begun, key, &BegunBake::key);
    if (found == g_generator.begun.end())
        return std::nullopt;
    const std::shared_ptr<BegunBake> bake = *found;
    g_generator.begun.erase(found);
    // No worker has taken it up yet, so the build bakes it itself.
    if (bake->Run())
        ++g_bakedInPlace;
    return bake->result.get();
}

/// Reads the file for BeginVisibility and holds what it read for the build that follows.
const std::vector<KeptMaps::Map>& ReadAhead(const std::string& keptIn) {
    std::vector<KeptRead>& read = g_generator.read;
    std::erase_if(read, [&](const KeptRead& earlier) { return earlier.path == keptIn; });
    const std::optional<FileStamp> stamp = StampOf(keptIn);
    read.push_back({keptIn, stamp, stamp ? ReadKeptMaps(keptIn).maps : std::vector<KeptMaps::Map>()});
    if (read.size() > kBegunBakes)
        read.erase(read.begin());
    return read.back().maps;
}

/// The file's maps, as BeginVisibility read them if the file is as it was then, which leaves them to no other build.
KeptMaps TakeKept(const std::string& keptIn) {
    std::vector<KeptRead>& read = g_generator.read;
    const auto found = std::ranges::find(read, keptIn, &KeptRead::path);
    if (found == read.end())
        return ReadKeptMaps(keptIn);
    KeptRead taken = std::move(*found);
    read.erase(found);
    if (taken.stamp != StampOf(keptIn))
        return ReadKeptMaps(keptIn);
    KeptMaps kept;
    kept.maps = std::move(taken.maps);
    return kept;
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

bool BeginVisibility(uint32_t targetLayer, std::span<const uint32_t> upperLayers, const std::string& keptIn) {
    std::vector<uint32_t> key = VisibilityKey(targetLayer, upperLayers);
    if (std::ranges::find(g_generator.begun, key, &BegunBake::key) != g_generator.begun.end())
        return true;
    if (!keptIn.empty()) {
        const std::vector<KeptMaps::Map>& kept = ReadAhead(keptIn);
        if (std::ranges::find(kept, key, &KeptMaps::Map::key) != kept.end())
            return false;
    }
    std::vector<std::pair<std::shared_ptr<const Mesh>, float>> uppers;
    for (const uint32_t id : upperLayers) {
        const Layer& layer = g_generator.At(id);
        if (layer.covers)
            uppers.emplace_back(layer.mesh, layer.margin);
    }
    auto bake = std::make_shared<BegunBake>();
    bake->key = std::move(key);
    bake->bake = [targetLayer, target = g_generator.At(targetLayer).mesh, uppers = std::move(uppers)] {
        std::vector<Cover> covers;
        covers.reserve(uppers.size());
        for (const auto& upper : uppers)
            covers.emplace_back(*upper.first, upper.second);
        std::vector<const Cover*> pointers;
        for (const Cover& cover : covers)
            pointers.push_back(&cover);
        return VisibilityOf(targetLayer, *target, pointers);
    };
    g_generator.begun.push_back(bake);
    if (g_generator.begun.size() > kBegunBakes)
        g_generator.begun.erase(g_generator.begun.begin());
    RunInBackground([bake] { bake->Run(); }, {});
    return true;
}

Pixels LayerVisibility(uint32_t targetLayer, std::span<const uint32_t> upperLayers, const std::string& keptIn) {
    std::vector<uint32_t> key = VisibilityKey(targetLayer, upperLayers);
    const auto bake = [&] {
        if (std::optional<Pixels> begun = TakeBegun(key))
            return std::move(*begun);
        ++g_bakedInPlace;
        return BakeVisibility(targetLayer, upperLayers);
    };
    if (keptIn.empty())
        return bake();

    KeptMaps kept = TakeKept(keptIn);
    const auto found = std::ranges::find(kept.maps, key, &KeptMaps::Map::key);
    if (found != kept.maps.end()) {
        if (std::optional<Pixels> pixels = FromGrey(*found))
            return std::move(*pixels);
        kept.maps.erase(found);
    }

    Pixels pixels = bake();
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
        const Digest digest = DigestOf(skeletonChunk);
        std::map<uint32_t, Layer> previous;
        if (digest == g_generator.skeletonDigest)
            previous = std::exchange(g_generator.layers, {});
        g_generator.Clear();
        g_generator.skeleton = Read<Skeleton>(skeletonChunk);
        g_generator.skeletonDigest = digest;
        g_generator.previous = std::move(previous);
    });
}

void AModules_SkinMaskTexGenerator_AddClothesData(uint32_t layer, TessilHandle meshChunk, uint32_t skinOverlayMask,
                                                  bool hasClothAnimation) {
    Guard([&] {
        const Digest digest = DigestOf(meshChunk, {skinOverlayMask, hasClothAnimation ? 1U : 0U});
        const auto same = g_generator.previous.find(layer);
        if (same != g_generator.previous.end() && same->second.digest == digest) {
            g_generator.layers.insert_or_assign(layer, std::move(same->second));
            g_generator.previous.erase(same);
            return;
        }
        auto mesh = std::make_shared<const Mesh>(PosedAtRest(Read<Mesh>(meshChunk), g_generator.skeleton));
        const bool covers = skinOverlayMask != 0 && !TrianglesOf(*mesh).empty();
        g_generator.layers.insert_or_assign(
            layer, Layer{std::move(mesh), covers, hasClothAnimation ? kAnimatedMargin : kMargin, digest, std::nullopt});
    });
}

bool AModules_SkinMaskTexGenerator_BeginVisibility(uint32_t targetLayer, const uint32_t* upperLayers,
                                                   uint32_t layerCount, const char* keptIn) {
    return Guard([&] {
        return BeginVisibility(targetLayer, std::span(upperLayers, layerCount),
                               keptIn ? std::string(keptIn) + ".visible" : std::string());
    });
}

bool AModules_SkinMaskTexGenerator_IsBegunFinished() {
    return std::ranges::all_of(g_generator.begun, [](const auto& bake) { return bake->Finished(); });
}

uint64_t AModules_SkinMaskTexGenerator_GetMapsBakedInPlace() {
    return g_bakedInPlace.load();
}

uint64_t AModules_SkinMaskTexGenerator_GetKeptFilesRead() {
    return g_keptFilesRead.load();
}

void AModules_SkinMaskTexGenerator_ClearClothesMaskGenerator() {
    g_generator.Clear();
    // The pass is over: a build that comes later reads the files.
    g_generator.read.clear();
}
