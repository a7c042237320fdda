#include "tessil/wardrobe/SkinMaskGenerator.h"

#include "tessil/api/wardrobe.h"
#include "tessil/core/Environment.h"
#include "tessil/data/DataObject.h"
#include "tessil/io/DataChunk.h"
#include "tessil/skin/LayoutMap.h"
#include "tessil/wardrobe/Coverage.h"

namespace tessil {
namespace {

// How much stays visible inside a garment's edges, in metres.
constexpr float kMargin = 0.015f;
constexpr float kAnimatedMargin = 0.05f;

struct Layer {
    Mesh mesh;
    bool covers;
    float margin;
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
    std::map<uint32_t, Layer> layers;
};

Generator g_generator;

template <class T>
T Read(TessilHandle chunk) {
    DataObject<T> object;
    Require(Load(object, Cast<DataChunk>(chunk)), "The mask generator cannot read its input.");
    return std::move(object.edit());
}

} // namespace

Pixels LayerVisibility(uint32_t targetLayer, std::span<const uint32_t> upperLayers) {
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

} // namespace tessil

using namespace tessil;

void AModules_SkinMaskTexGenerator_ResetForClothesMask(TessilHandle skeletonChunk) {
    Guard([&] {
        g_generator.Clear();
        g_generator.skeleton = Read<Skeleton>(skeletonChunk);
    });
}

void AModules_SkinMaskTexGenerator_AddClothesData(uint32_t layer, TessilHandle meshChunk, uint32_t skinOverlayMask,
                                                  bool hasClothAnimation) {
    Guard([&] {
        Mesh mesh = PosedAtRest(Read<Mesh>(meshChunk), g_generator.skeleton);
        const bool covers = skinOverlayMask != 0 && !TrianglesOf(mesh).empty();
        g_generator.layers.insert_or_assign(
            layer, Layer{std::move(mesh), covers, hasClothAnimation ? kAnimatedMargin : kMargin, std::nullopt});
    });
}

void AModules_SkinMaskTexGenerator_ClearClothesMaskGenerator() {
    g_generator.Clear();
}
