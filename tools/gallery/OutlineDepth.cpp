#include "render/OutlineManager.h"
#include "tools/gallery/Gallery.h"

namespace Gallery {

namespace {

/// The outline depth as grey: white at the camera, black at `far` and where nothing was drawn.
engine::Image DepthPicture(float far) {
    const Handle<engine::RenderTexture> depth = OutlineManager::depthTexture();
    if (!depth)
        throw std::runtime_error("The outline step made no depth.");
    const std::vector<Color> distances = depth->GetPixels();
    engine::Image picture{depth->width(), depth->height()};
    for (int y = 0; y < depth->height(); ++y) {
        for (int x = 0; x < depth->width(); ++x) {
            const float distance = distances[std::size_t(y) * depth->width() + x].r;
            const auto grey =
                std::uint8_t(std::lround(distance > 0 ? 255 * glm::clamp(1 - distance / far, 0.0f, 1.0f) : 0));
            picture.rgba.insert(picture.rgba.end(), {grey, grey, grey, 255});
        }
    }
    return picture;
}

} // namespace

/// Shapes at several distances on the floor. With the outline step, the picture is its depth; without, the scene.
void OutlineDepth(Stage& stage, bool with) {
    test::Show(test::MakeSphere(), Lit({0.8f, 0.4f, 0.3f, 1}), {-0.6f, 0.35f, -0.4f}, Vec3(0.7f));
    test::Show(test::MakeCube(), Lit({0.3f, 0.6f, 0.4f, 1}), {0.5f, 0.3f, 0.6f}, Vec3(0.6f));
    test::Show(test::MakeCube(), Lit({0.4f, 0.4f, 0.7f, 1}), {0, 0.6f, 2.2f}, {3, 1.2f, 0.2f});
    stage.LookFrom({0.3f, 1.3f, -2.6f}, {0, 0.4f, 0.3f});
    if (!with)
        return;
    stage.AddToLightRoot<OutlineManager>();
    stage.ShowInstead([] { return DepthPicture(7); });
}

} // namespace Gallery
