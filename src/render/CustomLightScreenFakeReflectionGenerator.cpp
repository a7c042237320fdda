/*
 * Draws the scene from the camera's mirror image at a plane and publishes the picture, the plane
 * and a fade distance as global shader values. The update step sizes or frees the texture. The
 * render step first works out, with the camera still in place, which part of the picture is read;
 * then it mirrors the camera and renders twice into the same texture, the second time with a
 * replacement shader over the first result. A scoped helper switches off the screen-space images
 * meanwhile, and a flag tells the image hook which of the two renders it is handling.
 */
#include "render/CustomLightScreenFakeReflectionGenerator.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/Material.h"
#include "engine/scene/Node.h"
#include "render/CustomLightDefaultTextureProvider.h"
#include "render/RenderLayers.h"
#include "render/RenderSupport.h"
#include "render/StudioFloor.h"

#include <array>

using engine::Camera, engine::RenderTexture, engine::Shader;

namespace {

constexpr const char* kKeyword = "_KEYWORD_CUSTOM_MIRROR_REFLECTION";
// Pixels of the reflection's image around its readers' rectangle that the blur carries in.
constexpr float kReaderMargin = 6;
// How far from the plane the lighting still counts a surface as lying in it.
constexpr float kPlaneSlab = 0.01f;

/// Around the mirrored renders: they see no screen shadow, occlusion, scattering, bounced light or haze of the screen,
/// since those belong to the view's own pixels, and no mirror.
class MirroredRenders {
public:
    explicit MirroredRenders(Camera& camera) : m_camera(camera) {
        // Off while the texture is being drawn into, so that no surface reads the mirror during
        // its own render. DRMultipleRender turns it on once this object is gone.
        Shader::globals().SetKeyword(kKeyword, false);
        CustomLightManager::setScreenShadowValid(false);
        for (std::size_t i = 0; i < kScreenImages.size(); ++i) {
            // Remembered before it is switched off, so that the destructor brings back just the
            // images that were on.
            m_wereOn[i] = Shader::globals().IsKeywordEnabled(kScreenImages[i]);
            Shader::globals().DisableKeyword(kScreenImages[i]);
        }
    }
    MirroredRenders(const MirroredRenders&) = delete;
    MirroredRenders& operator=(const MirroredRenders&) = delete;
    // Runs however the block is left, so neither the replacement shader nor the switched-off
    // keywords leak into later renders.
    ~MirroredRenders() {
        m_camera.ResetReplacementShader();
        CustomLightManager::setScreenShadowValid(true);
        for (std::size_t i = 0; i < kScreenImages.size(); ++i)
            Shader::globals().SetKeyword(kScreenImages[i], m_wereOn[i]);
    }

private:
    // The volume light's comes after the mirror in a frame, so the last frame's is still on.
    static constexpr std::array kScreenImages{
        "_KEYWORD_CUSTOM_SCREEN_AO", "_KEYWORD_CUSTOM_SSS_RUNTIME_FETCH_RENDERING",
        "_KEYWORD_CUSTOM_GI_RUNTIME_OPTIMIZATIONAL_FETCH_RENDERING", "_KEYWORD_CUSTOM_SCREEN_VOLUME_LIGHT"};
    Camera& m_camera;
    std::array<bool, kScreenImages.size()> m_wereOn{};
};

} // namespace

const SettingFields<CustomLightScreenFakeReflectionGenerator>&
CustomLightScreenFakeReflectionGenerator::settingFields() {
    using Self = CustomLightScreenFakeReflectionGenerator;
    // Built once and never deleted. The plane object is a reference into the scene and isn't among
    // these fields.
    static const auto& kFields =
        *new SettingFields<Self>(SettingFields<Self>()
                                     .with("m_fake_reflection_open", &Self::m_fake_reflection_open)
                                     .with("m_resolution", &Self::m_resolution)
                                     .with("m_fake_reflection_plane_up_axis", &Self::m_fake_reflection_plane_up_axis)
                                     .with("m_mirror_reflection_max_distance", &Self::m_mirror_reflection_max_distance)
                                     .with("m_blur_mirror_reflection", &Self::m_blur_mirror_reflection)
                                     .with("m_white_background", &Self::m_white_background));
    return kFields;
}

void CustomLightScreenFakeReflectionGenerator::calculateMirrorPlaneDescription(Vec3& plane_equation_n,
                                                                               float& plane_equation_d) const {
    const Node* plane = m_fake_reflection_plane.get();
    if (!plane) {
        plane_equation_n = engine::kUp;
        plane_equation_d = 0;
        return;
    }
    switch (m_fake_reflection_plane_up_axis) {
    case ESFRA_X: plane_equation_n = plane->right(); break;
    case ESFRA_Y: plane_equation_n = plane->up(); break;
    case ESFRA_Z: plane_equation_n = plane->forward(); break;
    // An axis value outside the enum falls back to world up; the offset is still taken from the
    // plane object's position.
    default: plane_equation_n = engine::kUp; break;
    }
    // Unit length is what makes n · x + d a distance, which MirroredPose relies on. A level plane
    // at height 2 gives d = -2, and a point at height 5 then lies 3 above it.
    plane_equation_n = glm::normalize(plane_equation_n);
    plane_equation_d = -glm::dot(plane_equation_n, plane->position());
}

// The result is a plain rotation, which can't hold a reflection, so the picture comes out flipped
// along the plane's normal compared with what the view sees. DRMultipleRender flips its rectangle
// to match.
std::pair<Vec3, Quat> CustomLightScreenFakeReflectionGenerator::MirroredPose(const Vec3& position, const Quat& rotation,
                                                                             const Vec3& n, float d) {
    // The signed distance to the plane, so either side works. With the plane at height 1 and the
    // camera at height 3, s is 2 and the mirrored height is 3 - 4 = -1.
    const float s = glm::dot(n, position) + d;
    const Vec3 mirrored = position - 2 * s * n;
    const Vec3 forward = rotation * engine::kForward;
    // A view direction parallel to the plane is its own mirror image, so the rotation is kept as
    // it is. Otherwise the part along n changes sign: (0, -0.6, 0.8) over a level floor becomes
    // (0, 0.6, 0.8).
    const float k = glm::dot(forward, n);
    if (k == 0)
        return {mirrored, rotation};
    // The mirror image of the view direction: the same as looking at where the view ray meets the plane, whenever it
    // does, and still a direction when it does not.
    return {mirrored, engine::LookRotation(forward - 2 * k * n)};
}

void CustomLightScreenFakeReflectionGenerator::mirrorCamera(const Vec3& plane_equation_n,
                                                            float plane_equation_d) const {
    // Moves the pass camera's own node, so whatever needs the unmirrored view must be worked out
    // before this call. A pass without a camera is an error here.
    Node& node = *Require(peekCamera(), "A lighting pass's camera").node();
    const auto [position, rotation] =
        MirroredPose(node.position(), node.rotation(), plane_equation_n, plane_equation_d);
    node.setPosition(position);
    node.setRotation(rotation);
}

// Points the globals at a default texture and turns the keyword off, so that nothing refers to the
// pass's own texture once it is freed.
void CustomLightScreenFakeReflectionGenerator::PublishNeutral() {
    engine::ShaderState& globals = Shader::globals();
    globals.SetKeyword(kKeyword, false);
    globals.SetTexture("_CustomScreenMirrorReflection", CustomLightDefaultTextureProvider::takeARGB32White());
    globals.SetFloat("_CustomScreenMirrorReflectionMaxDistance", 1);
    globals.SetVector("_CustomScreenMirrorReflectionPlaneEquationParams", Vec4(0));
}

void CustomLightScreenFakeReflectionGenerator::OnDisable() {
    CustomLightPass::OnDisable();
    PublishNeutral();
}

void CustomLightScreenFakeReflectionGenerator::OnDestroy() {
    PublishNeutral();
    m_fake_reflection_texture.Reset();
    m_make_blur_material.Reset();
}

void CustomLightScreenFakeReflectionGenerator::DRMultipleUpdate(const DRRenderParams& params) {
    if (!m_fake_reflection_open) {
        m_fake_reflection_resolution = ESFRR_Full;
        // The camera lets go of the texture before it is freed. The pass may have no camera yet,
        // hence the check.
        if (peekCamera())
            peekCamera()->setTargetTexture({});
        m_fake_reflection_texture.Reset();
        PublishNeutral();
        return;
    }
    const int divisor = RatioDivisor(
        m_resolution, "CustomLight's screen fake reflection is opened, but resolution is bad, use Full RT instead");
    // Compared before the stored ratio is overwritten; a change drops the old texture. The size is
    // rounded down but never below 1 pixel: a divisor of 2 makes 960 x 540 of 1921 x 1080.
    const bool sameRatio = m_fake_reflection_resolution == m_resolution;
    m_fake_reflection_resolution = m_resolution;
    if (!sameRatio)
        m_fake_reflection_texture.Reset();
    RenderSupport::EnsureTexture(m_fake_reflection_texture, {.width = std::max(params.getViewWidth() / divisor, 1),
                                                             .height = std::max(params.getViewHeight() / divisor, 1),
                                                             .depthBits = 24});
}

void CustomLightScreenFakeReflectionGenerator::DRMultipleRender(const DRRenderParams& params) {
    const float gray = m_white_background ? 1.0f : 0.0f;
    Camera& camera = ViewCamera(params, {gray, gray, gray, 1});
    camera.setTargetTexture(m_fake_reflection_texture);
    // Only the surfaces in the plane read the reflection, each at its own pixel flipped along the plane's normal: the
    // renders are cut to the rectangle that those surfaces cover, flipped so, with room for the blur.
    Vec3 n;
    float d = 0;
    calculateMirrorPlaneDescription(n, d);
    std::vector<engine::Bounds> boxes =
        RenderSupport::ReaderBounds(static_cast<unsigned>(camera.cullingMask()), kKeyword);
    // The floor is added by its own bounds, besides the surfaces found by their keyword.
    if (const Handle<StudioFloor> floor = Node::FindComponentInScene<StudioFloor>();
        floor && floor->isActiveAndEnabled() && floor->bounds())
        boxes.push_back(*floor->bounds());
    if (std::abs(n.y) > 0.999f) {
        // The lighting reads it only within a centimetre of a level plane: of each box, that slab.
        const float height = -d / n.y;
        // Trims each box to the slab and drops those that miss it. With the plane at height 0, a
        // box from 0 to 3 keeps 0 to 0.01, while one from 1 to 2 gets low 1 and high 0.01 and
        // goes.
        std::erase_if(boxes, [&](engine::Bounds& box) {
            const float low = std::max(box.min().y, height - kPlaneSlab);
            const float high = std::min(box.max().y, height + kPlaneSlab);
            box = engine::Bounds::FromMinMax({box.min().x, low, box.min().z}, {box.max().x, high, box.max().z});
            return low > high;
        });
    }
    // Must come before mirrorCamera, as it projects the boxes with the view's own pose. No
    // rectangle means that the renders aren't cut.
    std::optional<engine::Rect> readers = RenderSupport::ScreenRectangle(camera, boxes, kReaderMargin);
    if (readers) {
        const engine::Rect view = camera.pixelRect();
        // A normal nearer the vertical flips the picture top to bottom, any other left to right.
        // In a view 1080 high, a rectangle at y = 100 with height 200 moves to 1080 - 100 - 200 =
        // 780.
        if (std::abs(n.y) > 0.5f)
            readers->y = view.y + view.height - (readers->y - view.y) - readers->height;
        else
            readers->x = view.x + view.width - (readers->x - view.x) - readers->width;
    }
    mirrorCamera(n, d);
    // The see-through layer only fills the transparency lists, which belong to the view's own pixels.
    camera.setCullingMask(camera.cullingMask() & ~RenderLayers::Mask(RenderLayers::kUnmirrored) &
                          ~RenderLayers::Mask(RenderLayers::kOrderIndependent));

    engine::ShaderState& globals = Shader::globals();
    globals.SetTexture("_CustomScreenMirrorReflection", m_fake_reflection_texture);
    globals.SetFloat("_CustomScreenMirrorReflectionMaxDistance", m_mirror_reflection_max_distance);
    globals.SetVector("_CustomScreenMirrorReflectionPlaneEquationParams", Vec4(n, d));
    {
        const MirroredRenders renders(camera);
        std::optional<engine::Graphics::ScissorScope> limit;
        if (readers)
            limit.emplace(*readers);
        // Makes OnRenderImage pass the first render on unblurred; a blur here would be blurred
        // again with the second.
        m_is_final_step = false;
        camera.Render();
        m_is_final_step = true;
        camera.SetReplacementShader(Shader::Find("vaneth/Global/ShaderCustomScreenMirrorReflectionGenerator"),
                                    "CustomRelpacementTagMirrorReflection");
        // Keeps the colour and depth of the first render, over which the replacement shader draws.
        camera.setClearFlags(engine::CameraClearFlags::Nothing);
        camera.Render();
    }
    m_is_final_step = false;
    // Only now is the picture complete, so only now may surfaces read it.
    globals.SetKeyword(kKeyword, true);
}

void CustomLightScreenFakeReflectionGenerator::OnRenderImage(Handle<RenderTexture> source,
                                                             Handle<RenderTexture> destination) {
    // The hook has to fill the destination itself, so without a blur the picture is still copied.
    if (!m_blur_mirror_reflection || !m_is_final_step)
        return engine::Graphics::Blit(source, destination);
    if (!m_make_blur_material)
        m_make_blur_material = engine::Create<engine::Material>(Shader::Find("vaneth/Global/ShaderCustomBlurGeneral"));
    // Blurs along x into the temporary, then along y into the destination, since a pass can't read
    // the texture it writes. Each step is one pixel as a share of the size, 1/960 for a width of
    // 960.
    const engine::TemporaryTexture temporary({.width = source->width(), .height = source->height()});
    m_make_blur_material->SetFloat("_BlurStepX", 1.0f / static_cast<float>(source->width()));
    m_make_blur_material->SetFloat("_BlurStepY", 0);
    engine::Graphics::Blit(source, temporary.get(), m_make_blur_material, 1);
    m_make_blur_material->SetFloat("_BlurStepX", 0);
    m_make_blur_material->SetFloat("_BlurStepY", 1.0f / static_cast<float>(source->height()));
    engine::Graphics::Blit(temporary.get(), destination, m_make_blur_material, 1);
}
