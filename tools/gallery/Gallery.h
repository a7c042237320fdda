#pragma once

#include "core/Types.h"
#include "engine/frame/Engine.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Material.h"
#include "engine/scene/Node.h"
#include "tests/support/GraphicsTest.h"

#include <filesystem>
#include <span>

/// Small scenes of simple shapes that show one effect each, drawn with it and without it.
namespace Gallery {

/// A studio of its own for one picture: a fresh engine over the sample package, the render driver with a target
/// texture of the picture's size (as a camera that draws into a texture has), the main scene step, a light manager
/// with a key light that casts shadows and two soft fills, and a grey floor. The camera looks at the origin.
class Stage {
public:
    Stage(const std::filesystem::path& package, glm::ivec2 size);
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;
    ~Stage();

    void LookFrom(const Vec3& eye, const Vec3& target = Vec3(0)) const;
    /// A component on a node of its own under the light root, set up before it wakes.
    template <class T>
    Handle<T> AddToLightRoot(const std::function<void(T&)>& setUp = {}) {
        return test::AddUnder<T>(m_lightRoot, setUp);
    }

    /// Runs `frames` frames of 1/30 s and gives what the screen shows, or what `ShowInstead` gives, opaque.
    engine::Image Picture(int frames = 3);
    /// Writes the picture as a PNG file.
    void Photograph(const std::filesystem::path& file, int frames = 3);
    /// For an effect that makes a picture of its own rather than change the screen's.
    void ShowInstead(std::function<engine::Image()> picture) { m_picture = std::move(picture); }

    const std::filesystem::path& package() const { return m_package; }
    const Handle<engine::Camera>& camera() const { return m_camera; }
    const Handle<Node>& floor() const { return m_floor; }

private:
    std::filesystem::path m_package;
    std::filesystem::path m_scratch;
    std::unique_ptr<engine::Engine> m_running;
    Owned<engine::RenderTexture> m_target;
    Handle<engine::Camera> m_camera;
    Handle<Node> m_lightRoot;
    Handle<Node> m_floor;
    std::function<engine::Image()> m_picture;
};

/// The standard lit material in this colour.
Handle<engine::Material> Lit(const Color& color, float roughness = 0.6f);

/// Builds a scene on the stage; `with` says whether its effect is on.
using SceneBuilder = void (*)(Stage& stage, bool with);
struct Scene {
    const char* name;
    SceneBuilder build;
};

void Dissolve(Stage& stage, bool with);
void FrameShadow(Stage& stage, bool with);
void Crowd(Stage& stage, bool with);
void HazeVolumes(Stage& stage, bool with);
void OutlineDepth(Stage& stage, bool with);
void Mirror(Stage& stage, bool with);
void ScreenSpaceReflection(Stage& stage, bool with);
void BouncedLight(Stage& stage, bool with);
void ScreenSpaceOcclusion(Stage& stage, bool with);

/// Every scene, in the order in which they are drawn.
inline constexpr Scene kScenes[] = {
    {"dissolve", &Dissolve},
    {"frame-shadow", &FrameShadow},
    {"crowd", &Crowd},
    {"haze-volumes", &HazeVolumes},
    {"outline-depth", &OutlineDepth},
    {"mirror", &Mirror},
    {"screen-space-reflection", &ScreenSpaceReflection},
    {"bounced-light", &BouncedLight},
    {"screen-space-occlusion", &ScreenSpaceOcclusion},
};

} // namespace Gallery
