#include "engine/graphics/Renderer.h"
#include "render/FrameShadowController.h"
#include "render/RenderSupport.h"
#include "render/VolumeTransparency.h"
#include "tools/gallery/Gallery.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

/// Each stage of the gallery runs an engine of its own.
class EffectGalleryTest : public testing::Test {
protected:
    static fs::path Package() {
        const fs::path package = fs::canonical("/proc/self/exe").parent_path() / "../../sample/package";
        if (!fs::exists(package / "resources"))
            throw std::runtime_error("Build the target \"sample\" first.");
        return package;
    }
};

/// Where a scene's effect lies: the boxes of the renderers that it changes, found in the scene with the effect.
using Place = std::vector<engine::Bounds> (*)(const Gallery::Stage& stage);

std::vector<engine::Bounds> BoundsUnder(const Handle<Node>& root) {
    std::vector<engine::Bounds> boxes;
    for (const Handle<engine::Renderer>& renderer : root->GetComponentsInChildren<engine::Renderer>())
        boxes.push_back(renderer->bounds());
    return boxes;
}

std::vector<engine::Bounds> Dissolving(const Gallery::Stage& /*stage*/) {
    return BoundsUnder(Node::FindInScene("Dissolving"));
}

std::vector<engine::Bounds> ShadowPatch(const Gallery::Stage& /*stage*/) {
    return BoundsUnder(Node::FindComponentInScene<FrameShadowController>()->node());
}

std::vector<engine::Bounds> HazeShapes(const Gallery::Stage& /*stage*/) {
    return RenderSupport::RendererBounds(1U << VolumeTransparentController::kVolumeLayer);
}

/// The floor from a metre in front of the camera, which looks along +z and down at it: the view meets it farther away,
/// and the part beside and behind the camera would have no place on the screen.
std::vector<engine::Bounds> Floor(const Gallery::Stage& stage) {
    const engine::Bounds floor = stage.floor()->GetComponent<engine::Renderer>()->bounds();
    const float front = stage.camera()->node()->position().z + 1;
    return {engine::Bounds::FromMinMax({floor.min().x, floor.min().y, std::max(floor.min().z, front)}, floor.max())};
}

struct Difference {
    /// Pixels inside the place that differ by more than a few levels.
    int inside = 0;
    /// The largest difference outside it, in levels.
    int outside = 0;
};

Difference Compare(const engine::Image& with, const engine::Image& without, const engine::Rect& place) {
    Difference difference;
    for (int row = 0; row < with.height; ++row) {
        for (int x = 0; x < with.width; ++x) {
            int largest = 0;
            for (int channel = 0; channel < 3; ++channel) {
                const std::size_t at = (std::size_t(row) * with.width + x) * 4 + channel;
                largest = std::max(largest, std::abs(int{with.rgba[at]} - int{without.rgba[at]}));
            }
            // Both the picture's rows and the view's pixels run up from the bottom.
            const Vec2 pixel(float(x) + 0.5f, float(row) + 0.5f);
            if (!place.Contains(pixel))
                difference.outside = std::max(difference.outside, largest);
            else if (largest > 3)
                ++difference.inside;
        }
    }
    return difference;
}

TEST_F(EffectGalleryTest, EachPairDiffersWhereItsEffectIsAndNowhereElseByMuch) {
    struct Case {
        const char* scene;
        /// None for an effect that changes the whole view, or most of it.
        Place place = nullptr;
        /// The least share of the place's pixels that the effect changes.
        float share = 0.02f;
    };
    const Case cases[] = {{"dissolve", &Dissolving},
                          {"frame-shadow", &ShadowPatch},
                          // The figures stand small and far at the back of the view.
                          {"crowd", nullptr, 0.01f},
                          {"haze-volumes", &HazeShapes},
                          {"outline-depth"},
                          {"mirror", &Floor},
                          {"screen-space-reflection", &Floor},
                          {"bounced-light"},
                          {"screen-space-occlusion"}};
    const glm::ivec2 size(96, 72);
    // What the edge smoothing and the shadows' filter carry past a shape's own pixels.
    constexpr float kMargin = 3;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.scene);
        const Gallery::Scene& scene = *std::ranges::find(Gallery::kScenes, std::string_view(test.scene),
                                                         [](const Gallery::Scene& each) { return each.name; });
        engine::Image with;
        std::optional<engine::Rect> place;
        {
            Gallery::Stage stage(Package(), size);
            scene.build(stage, true);
            with = stage.Picture();
            place = test.place ? RenderSupport::ScreenRectangle(*stage.camera(), test.place(stage), kMargin)
                               : engine::Rect{0, 0, float(size.x), float(size.y)};
        }
        ASSERT_TRUE(place);
        engine::Image without;
        {
            Gallery::Stage stage(Package(), size);
            scene.build(stage, false);
            without = stage.Picture();
        }
        const Difference difference = Compare(with, without, *place);
        EXPECT_GT(difference.inside, test.share * place->width * place->height);
        EXPECT_LE(difference.outside, 2);
    }
}

} // namespace
