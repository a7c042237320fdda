/*
 * Draws the reflecting surfaces of a view into a data texture, traces reflections from it into a
 * second image that may be smaller, blurs that and lays it over a picture. DRMultipleUpdate has to
 * have made both textures first. prepareSSR then leaves behind the receivers' rectangle and the
 * depth range, and makeSSR uses them up to cut its passes and its rays short. LayOver runs the two
 * steps for a caller that has only a picture.
 */
#include "render/CustomLightScreenSpaceReflectionGenerator.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/Material.h"
#include "render/PlatformRenderDriver.h"
#include "render/RenderSupport.h"

#include <optional>
#include <span>
#include <utility>

using engine::RenderTexture, engine::Shader;

namespace {

// Blit takes these as pass numbers, so their order has to match the passes of the material's
// shader.
enum Pass { kTrace, kBlurAlongStep, kBlurAround, kComposite };

constexpr const char* kReceiverTag = "CustomRelpacementTagReceiveSSR";
constexpr const char* kDepthTag = "CustomRelpacementTagGPass";
/// In metres beyond the boxes of what the G pass draws: drawings into its depth that no box holds, such as hair
/// strands, stay a little way outside the body's.
constexpr float kDepthMargin = 0.25f;

/// The view-space depths, nearest then farthest, between which the G pass may have drawn, or all depths when a box
/// reaches behind the camera.
Vec2 DepthRange(const engine::Camera& camera, std::span<const engine::Bounds> boxes) {
    // View space looks down negative z, so 0 is the nearest depth and a hugely negative one the
    // farthest.
    constexpr Vec2 kAll{0, -1e30f};
    if (camera.orthographic() || boxes.empty())
        return kAll;
    const Mat4 toView = camera.worldToCameraMatrix();
    // Starts inside out, so that the first corner replaces both ends. A box with corners from z =
    // -4 to z = -6 gives (-4, -6), which the margin widens to (-3.75, -6.25). The cap at 0 keeps
    // the near end from passing behind the eye.
    Vec2 range{-1e30f, 0};
    for (const engine::Bounds& box : boxes) {
        for (int corner = 0; corner < 8; ++corner) {
            const Vec3 sign(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1);
            const float z = (toView * Vec4(box.center + sign * box.extents, 1)).z;
            if (z >= 0)
                return kAll;
            range = {std::max(range.x, z), std::min(range.y, z)};
        }
    }
    return {std::min(range.x + kDepthMargin, 0.0f), range.y - kDepthMargin};
}

/// `rect`, in pixels of a view of `from`'s size, in those of `to`, and grown by a texel for the filter's reads.
engine::Rect Scaled(const engine::Rect& rect, const RenderTexture& from, const RenderTexture& to) {
    // From a 1920 by 1080 view to a 960 by 540 image, a rectangle of 200 by 80 at (100, 40)
    // becomes 102 by 42 at (49, 19). An empty one would come out 2 wide, which is why makeSSR
    // tests for emptiness before scaling.
    const Vec2 scale = Vec2(to.width(), to.height()) / Vec2(from.width(), from.height());
    return {rect.x * scale.x - 1, rect.y * scale.y - 1, rect.width * scale.x + 2, rect.height * scale.y + 2};
}

} // namespace

const SettingFields<CustomLightScreenSpaceReflectionGenerator>&
CustomLightScreenSpaceReflectionGenerator::settingFields() {
    using Self = CustomLightScreenSpaceReflectionGenerator;
    static const auto& kFields = *new SettingFields<Self>(SettingFields<Self>()
                                                              .with("m_doSSR", &Self::m_doSSR)
                                                              .with("m_resolution", &Self::m_resolution)
                                                              .with("m_blurIterationCount", &Self::m_blurIterationCount)
                                                              .with("m_blurType", &Self::m_blurType));
    return kFields;
}

void CustomLightScreenSpaceReflectionGenerator::CreateMaterials() {
    if (!m_material)
        m_material =
            engine::Create<engine::Material>(Shader::Find("vaneth/Global/ShaderCustomScreenSpaceReflectionGenerator"));
}

void CustomLightScreenSpaceReflectionGenerator::OnDestroy() {
    m_SSR_data_texture.Reset();
    m_SSR_texture.Reset();
    m_material.Reset();
}

void CustomLightScreenSpaceReflectionGenerator::DRMultipleUpdate(const DRRenderParams& params) {
    if (!m_doSSR) {
        m_SSR_resolution = ESSRR_Full;
        // The camera lets go of the data texture before it is released, so that it is not left
        // aimed at a freed target.
        if (peekCamera())
            peekCamera()->setTargetTexture({});
        m_SSR_data_texture.Reset();
        m_SSR_texture.Reset();
        return;
    }
    const int width = params.getViewWidth();
    const int height = params.getViewHeight();
    RenderSupport::EnsureTexture(
        m_SSR_data_texture,
        {.width = width, .height = height, .depthBits = 24, .filterMode = engine::FilterMode::Point});
    const int divisor =
        RatioDivisor(m_resolution, "CustomLight's SSR is opened, but resolution is bad, use Full RT instead");
    if (m_SSR_resolution != m_resolution)
        m_SSR_texture.Reset();
    m_SSR_resolution = m_resolution;
    RenderSupport::EnsureTexture(m_SSR_texture,
                                 {.width = std::max(width / divisor, 1), .height = std::max(height / divisor, 1)});
}

void CustomLightScreenSpaceReflectionGenerator::prepareSSR(const DRRenderParams& params) {
    if (!m_doSSR || !m_SSR_data_texture)
        return;
    engine::Camera& camera = ViewCamera(params, {0, 0, 0, 0});
    camera.setTargetTexture(m_SSR_data_texture);
    camera.SetReplacementShader(Shader::Find("vaneth/Global/ShaderCustomScreenSpaceReflectionDataGenerator"),
                                kReceiverTag);
    camera.Render();
    // Reflections lie only on what that render draws, and the blurs carry them a few texels of their image further.
    const int divisor =
        m_SSR_texture ? std::max(m_SSR_data_texture->width() / std::max(m_SSR_texture->width(), 1), 1) : 4;
    // A 1D iteration is allowed 4 texels of spread, a 2D one a single texel. With 4 iterations at
    // half size the rectangle grows by 2 * (16 + 2) + 2 = 38 pixels for 1D and by 2 * (4 + 2) + 2
    // = 14 for 2D.
    const int spread = m_blurType == ESSRBT_1D ? 4 * m_blurIterationCount : m_blurIterationCount;
    m_region = RenderSupport::ScreenRectangle(
        camera, RenderSupport::TaggedBounds(static_cast<unsigned>(camera.cullingMask()), kReceiverTag),
        static_cast<float>(divisor * (std::max(spread, 0) + 2) + 2));
    // makeSSR reads the rectangle as pixels of the data texture, counted from the view's own
    // corner, so the camera's offset comes off.
    if (m_region) {
        m_region->x -= camera.pixelRect().x;
        m_region->y -= camera.pixelRect().y;
    }
    // Measured over what the G pass draws and not over the receivers, because a ray can hit
    // surfaces that reflect nothing themselves.
    m_depth_range =
        DepthRange(camera, RenderSupport::TaggedBounds(static_cast<unsigned>(camera.cullingMask()), kDepthTag));
}

void CustomLightScreenSpaceReflectionGenerator::Blur(const Handle<RenderTexture>& from, const Handle<RenderTexture>& to,
                                                     int pass) {
    m_material->SetTexture("_BlurSource", from);
    engine::Graphics::Blit(nullptr, to, m_material, pass);
    ++m_blur_passes;
}

void CustomLightScreenSpaceReflectionGenerator::makeSSR(const Handle<RenderTexture>& source) {
    // Cleared ahead of the early return, so that a skipped call reports 0 passes.
    m_blur_passes = 0;
    if (!m_doSSR || !source || !m_SSR_texture || !m_material)
        return;
    m_material->SetTexture("_DataTexture", m_SSR_data_texture);
    m_material->SetTexture("_SourceTexture", source);
    m_material->SetInt("_SourceWidth", source->width());
    m_material->SetInt("_SourceHeight", source->height());
    // The range is swapped for the unlimited one as it is read, so a further call without a new
    // prepareSSR traces all depths and not a stale range.
    m_material->SetVector("_SSRDepthRange", Vec4(std::exchange(m_depth_range, Vec2(0, -1e30f)), 0, 0));
    // The rectangle holds for the render just before.
    const std::optional<engine::Rect> region = std::exchange(m_region, std::nullopt);
    const engine::TemporaryTexture temporary({.width = m_SSR_texture->width(), .height = m_SSR_texture->height()});
    // What a pixel with no receiver holds; the trace leaves those, and the blurs those that nothing reaches. With the
    // passes cut to the receivers' rectangle, the blurs read the temporary a texel beyond it too.
    for (const Handle<RenderTexture>& image : {Handle<RenderTexture>(m_SSR_texture), temporary.get()}) {
        const engine::Graphics::TargetScope active(image);
        engine::Graphics::Clear(false, true, Color(0));
    }
    // No receiver is in view: the reflection image stays cleared and the picture is left as it
    // was.
    if (region && (region->width <= 0 || region->height <= 0))
        return;
    std::optional<engine::Graphics::ScissorScope> limit;
    if (region)
        limit.emplace(Scaled(*region, *m_SSR_data_texture, *m_SSR_texture));
    engine::Graphics::Blit(nullptr, m_SSR_texture, m_material, kTrace);

    const auto width = static_cast<float>(m_SSR_texture->width());
    const auto height = static_cast<float>(m_SSR_texture->height());
    const Handle<RenderTexture>& image = m_SSR_texture;
    switch (m_blurType) {
    case ESSRBT_2D:
        m_material->SetFloat("_BlurStepX", 1 / width);
        m_material->SetFloat("_BlurStepY", 1 / height);
        // Each pair blurs out to the temporary and back, so the result ends in the image. With 5
        // iterations two pairs run, then the odd one below blurs once more and copies back; the
        // copy is not counted, which leaves 5 passes.
        for (int i = 0; i < m_blurIterationCount / 2; ++i) {
            Blur(image, temporary.get(), kBlurAround);
            Blur(temporary.get(), image, kBlurAround);
        }
        if (m_blurIterationCount % 2 == 1) {
            Blur(image, temporary.get(), kBlurAround);
            engine::Graphics::Blit(temporary.get(), image);
        }
        break;
    case ESSRBT_1D:
        for (int i = 0; i < m_blurIterationCount; ++i) {
            // One iteration is a horizontal pass and then a vertical one, so 4 iterations count as
            // 8 passes and each ends with its result in the image.
            m_material->SetFloat("_BlurStepX", 1 / width);
            m_material->SetFloat("_BlurStepY", 0);
            Blur(image, temporary.get(), kBlurAlongStep);
            m_material->SetFloat("_BlurStepX", 0);
            m_material->SetFloat("_BlurStepY", 1 / height);
            Blur(temporary.get(), image, kBlurAlongStep);
        }
        break;
    default: break;
    }
    m_material->SetTexture("_SSRSource", image);
    // The scissor so far was in pixels of the reflection image. The composite writes to the
    // picture, whose size can differ, so the rectangle is scaled again from the view's pixels.
    limit.reset();
    if (region)
        limit.emplace(Scaled(*region, *m_SSR_data_texture, *source));
    engine::Graphics::Blit(nullptr, source, m_material, kComposite);
}

bool CustomLightScreenSpaceReflectionGenerator::LayOver(const Handle<RenderTexture>& picture) {
    const Handle<CustomLightScreenSpaceReflectionGenerator> generator =
        CustomLightManager::takeScreenSpaceReflectionGenerator();
    const Handle<PlatformRenderDriver> driver = PlatformRenderDriver::instance();
    if (!generator || !generator->m_doSSR || !driver)
        return false;
    // This order matters, as makeSSR reads the data texture and bounds that prepareSSR fills. The
    // result is true once both were called, even if makeSSR returned early, for instance because
    // no reflection texture had been made.
    generator->prepareSSR(driver->MakeParams());
    generator->makeSSR(picture);
    return true;
}
