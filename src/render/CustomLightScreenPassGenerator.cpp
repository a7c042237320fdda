/*
 * Makes two images of the view from the G pass: ambient occlusion, and the haze lit by the shadow
 * light. The update step sizes the textures of each effect that is on, and frees and withdraws
 * those of one that is off; the render step then fills and publishes them. Both effects draw a raw
 * image, blur it in place and make the published one from it, and they share one noise tile. The
 * occlusion's global slot is also written by CustomLightScreenAOGenerator, so the last call
 * decides what the lighting reads.
 */
#include "render/CustomLightScreenPassGenerator.h"

#include "core/UniformRandom.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Texture.h"
#include "engine/platform/Resources.h"
#include "engine/scene/Node.h"
#include "render/CustomLight.h"
#include "render/CustomLightDefaultTextureProvider.h"
#include "render/RenderSupport.h"

using engine::RenderTexture, engine::Shader, engine::Texture;

namespace {

constexpr int kNoiseSize = 4;
constexpr std::uint64_t kNoiseSeed = 12345;

// Pass numbers of m_AO_material, in the order of its shader's passes.
enum AOPass { kOcclusion, kResolve, kBlur };

// Serves twice: PublishAO switches it, and OcclusionRegion finds by it the surfaces that read the
// occlusion.
constexpr const char* kAOKeyword = "_KEYWORD_CUSTOM_SCREEN_AO";
/// Pixels around the readers' bounds on screen, for rounding.
constexpr float kRegionMargin = 2;
// Pass numbers of m_VL_material, which makeVL runs in this order.
enum VLPass { kVLShadow, kVLBlur, kVLLight };

struct DetailState {
    /// Kept past the generator, and made again once the engine has destroyed it.
    Owned<engine::Texture2D> m_VLDetail;
};

/// None while the package has no such picture; asked again at the next build.
Handle<engine::Texture2D> TakeVLDetail() {
    // A reference to the stored owner, so that the assignment below fills the shared state. If the
    // picture can't be loaded it stays empty and the caller gets a null handle.
    Owned<engine::Texture2D>& detail = Global<DetailState>().m_VLDetail;
    if (!detail) {
        if (const std::optional<Bytes> png = engine::Resources::LoadBytes("NewMaterials/SmokeA.png")) {
            detail = engine::Create<engine::Texture2D>(engine::DecodePng(*png));
            detail->setWrapMode(engine::TextureWrapMode::Repeat);
        }
    }
    return detail;
}

// The haze has an integer flag where the occlusion has a keyword. For none, a black texture takes
// the slot, so the global never holds a freed image.
void PublishVL(Handle<Texture> haze) {
    Shader::globals().SetTexture("_CustomScreenVL", haze ? haze : CustomLightDefaultTextureProvider::takeARGB32Black());
    Shader::globals().SetInt("_CustomScreenVLUsed", haze ? 1 : 0);
}

/// Unit directions, stored as `d / 2 + 0.5`.
Owned<engine::Texture2D> MakeTurnNoise() {
    UniformRandom random(kNoiseSeed);
    std::vector<Color> texels;
    for (int i = 0; i < kNoiseSize * kNoiseSize; ++i) {
        // One random angle gives a direction that already has unit length. An angle of a quarter
        // turn is stored as (0.5, 1). The fixed seed gives the same tile in each run.
        const float angle = static_cast<float>(random.next() * 2 * glm::pi<double>());
        texels.emplace_back(0.5f + 0.5f * std::cos(angle), 0.5f + 0.5f * std::sin(angle), 0.5f, 1);
    }
    Owned<engine::Texture2D> noise = engine::Create<engine::Texture2D>(kNoiseSize, kNoiseSize);
    // Point filtering hands out the stored directions unblended; Repeat tiles them over the image.
    noise->setFilterMode(engine::FilterMode::Point);
    noise->setWrapMode(engine::TextureWrapMode::Repeat);
    noise->SetPixels(texels);
    return noise;
}

/// Blurs `image` along x, then along y, `iterations` times, through a temporary of its size, in steps of `step` of
/// the image's width and height.
void SeparableBlur(const Handle<RenderTexture>& image, const Handle<engine::Material>& material, int pass,
                   int iterations, const Vec2& step, const char* source, const char* stepX, const char* stepY) {
    // With no iterations the image is left as it is and no temporary is taken.
    if (iterations <= 0)
        return;
    const engine::TemporaryTexture temporary({.width = image->width(), .height = image->height()});
    // Each round goes from the image to the temporary and back, as a pass can't read its own
    // target, so the result always ends up in `image`. The property names are parameters because
    // the occlusion and haze shaders name theirs differently.
    for (int i = 0; i < iterations; ++i) {
        material->SetTexture(source, image);
        material->SetFloat(stepX, step.x);
        material->SetFloat(stepY, 0);
        engine::Graphics::Blit(nullptr, temporary.get(), material, pass);
        material->SetTexture(source, temporary.get());
        material->SetFloat(stepX, 0);
        material->SetFloat(stepY, step.y);
        engine::Graphics::Blit(nullptr, image, material, pass);
    }
}

/// A step of `distance` pixels of `image`.
Vec2 PixelStep(const Handle<RenderTexture>& image, float distance) {
    // Texture coordinates run from 0 to 1, so 2 pixels of a 1920 x 1080 image are a step of about
    // (0.00104, 0.00185).
    return distance / Vec2(image->width(), image->height());
}

} // namespace

const SettingFields<CustomLightScreenPassGenerator>& CustomLightScreenPassGenerator::settingFields() {
    using Self = CustomLightScreenPassGenerator;
    // Built at the first call and never deleted, so the reference that callers hold stays good.
    static const auto& kFields =
        *new SettingFields<Self>(SettingFields<Self>()
                                     .with("m_make_AO", &Self::m_make_AO)
                                     .with("m_select_AO_resolution", &Self::m_select_AO_resolution)
                                     .with("m_AO_radius_shadow", &Self::m_AO_radius_shadow)
                                     .with("m_AO_normal_bias_shadow", &Self::m_AO_normal_bias_shadow)
                                     .with("m_AO_intensity_shadow", &Self::m_AO_intensity_shadow)
                                     .with("m_AO_power_shadow", &Self::m_AO_power_shadow)
                                     .with("m_AO_radius1", &Self::m_AO_radius1)
                                     .with("m_AO_normal_bias1", &Self::m_AO_normal_bias1)
                                     .with("m_AO_intensity1", &Self::m_AO_intensity1)
                                     .with("m_AO_power1", &Self::m_AO_power1)
                                     .with("m_AO_radius2", &Self::m_AO_radius2)
                                     .with("m_AO_normal_bias2", &Self::m_AO_normal_bias2)
                                     .with("m_AO_intensity2", &Self::m_AO_intensity2)
                                     .with("m_AO_power2", &Self::m_AO_power2)
                                     .with("m_AO_blur_iterations", &Self::m_AO_blur_iterations)
                                     .with("m_AO_blur_filter_distance", &Self::m_AO_blur_filter_distance)
                                     .with("m_make_VL", &Self::m_make_VL)
                                     .with("m_VLDistance", &Self::m_VLDistance)
                                     .with("m_select_VL_shadow_resolution", &Self::m_select_VL_shadow_resolution)
                                     .with("m_VLShadowIntensity", &Self::m_VLShadowIntensity)
                                     .with("m_VLShadowBlurIterations", &Self::m_VLShadowBlurIterations)
                                     .with("m_VLShadowBlurFilterDistance", &Self::m_VLShadowBlurFilterDistance)
                                     .with("m_select_VL_resolution", &Self::m_select_VL_resolution)
                                     .with("m_VLIntensity", &Self::m_VLIntensity)
                                     .with("m_VLDensity", &Self::m_VLDensity)
                                     .with("m_VLScatterG", &Self::m_VLScatterG));
    return kFields;
}

// Sets keyword and texture together, so that they can't disagree. An empty handle turns the
// keyword off and puts a black texture in the slot in place of an image that may be about to be
// freed.
void CustomLightScreenPassGenerator::PublishAO(Handle<Texture> occlusion) {
    Shader::globals().SetKeyword(kAOKeyword, static_cast<bool>(occlusion));
    Shader::globals().SetTexture("_CustomScreenAO",
                                 occlusion ? occlusion : CustomLightDefaultTextureProvider::takeARGB32Black());
}

void CustomLightScreenPassGenerator::checkRT(Owned<RenderTexture>& RT, EScreenPassRatio& currentRatio,
                                             EScreenPassRatio selectedRatio, int fullWidth, int fullHeight,
                                             const char* logFlag) {
    // The ratio's value is the power of two to divide by: a value of 2 gives 4, and a 1920 x 1080
    // view a 480 x 270 image. The range is checked first because shifting by a negative or very
    // large value is undefined; a bad one is logged at each call and leaves the divisor at 1.
    int divisor = 1;
    if (selectedRatio >= ESPR_Full && selectedRatio <= ESPR_OneSixteenth)
        divisor = 1 << selectedRatio;
    else
        Log::Error("CustomLight's {} is opened, but resolution is bad, use Full RT instead", logFlag);
    // Remembers the ratio that the texture is made for. A bad value is remembered too, though the
    // texture then has full size.
    if (selectedRatio != currentRatio) {
        currentRatio = selectedRatio;
        RT.Reset();
    }
    RenderSupport::EnsureTexture(
        RT, {.width = std::max(fullWidth / divisor, 1), .height = std::max(fullHeight / divisor, 1)});
}

// Sets the remembered ratio back as well, so that the next checkRT starts from the same state as a
// new generator.
void CustomLightScreenPassGenerator::releaseRT(Owned<RenderTexture>& RT, EScreenPassRatio& currentRatio) {
    currentRatio = ESPR_Full;
    RT.Reset();
}

// Factors that take a texture coordinate and a view-space z to a view-space position: x = (u *
// info.x + info.z) * z, and likewise for y. A symmetric projection with both scales 1 gives (-2,
// -2, 1, 1); at z = -5, u = 0.5 gives x = 0 and u = 1 gives x = 5. Both scales must be nonzero.
Vec4 CustomLightScreenPassGenerator::ProjectionInfo(const Mat4& projection) {
    // Row r, column c is projection[c][r].
    return {-2 / projection[0][0], -2 / projection[1][1], (1 - projection[0][2]) / projection[0][0],
            (1 + projection[1][2]) / projection[1][1]};
}

void CustomLightScreenPassGenerator::CreateMaterials() {
    if (!m_AO_material)
        m_AO_material = engine::Create<engine::Material>(Shader::Find("vaneth/Global/ScreenAOGenerator"));
    // Made whatever effects are on, because makeVL uses this tile as well and must find it with
    // the occlusion off.
    if (!m_AO_noise)
        m_AO_noise = MakeTurnNoise();
    if (!m_VL_material)
        m_VL_material = engine::Create<engine::Material>(Shader::Find("vaneth/Global/ScreenVLGenerator"));
}

void CustomLightScreenPassGenerator::OnDisable() {
    CustomLightPass::OnDisable();
    // Its readers must not go on reading an image that is no longer made.
    PublishAO({});
    PublishVL({});
}

void CustomLightScreenPassGenerator::OnDestroy() {
    // Both images are withdrawn before their textures are freed, so the globals don't outlive what
    // they name.
    PublishAO({});
    PublishVL({});
    releaseRT(m_AO_texture, m_AO_resolution);
    releaseRT(m_AO_final_texture, m_AO_final_resolution);
    releaseRT(m_VL_texture, m_VL_resolution);
    releaseRT(m_VL_shadow_texture, m_VL_shadow_resolution);
}

// Hides both images or puts the last ones back, without drawing. Each comes back only while its
// own effect is on and the component is active.
void CustomLightScreenPassGenerator::setScreenImagesValid(bool valid) {
    PublishAO(valid && m_make_AO && isActiveAndEnabled() ? Handle<Texture>(m_AO_final_texture) : nullptr);
    PublishVL(valid && m_make_VL && isActiveAndEnabled() ? Handle<Texture>(m_VL_texture) : nullptr);
}

void CustomLightScreenPassGenerator::DRMultipleUpdate(const DRRenderParams& params) {
    const int width = params.getViewWidth();
    const int height = params.getViewHeight();
    // The selected ratio applies to the raw occlusion alone; the published image always has the
    // view's size, and makeAO resolves the one into the other.
    if (m_make_AO) {
        checkRT(m_AO_texture, m_AO_resolution, m_select_AO_resolution, width, height, "screen AO");
        checkRT(m_AO_final_texture, m_AO_final_resolution, ESPR_Full, width, height, "screen Final AO");
    } else {
        releaseRT(m_AO_texture, m_AO_resolution);
        releaseRT(m_AO_final_texture, m_AO_final_resolution);
        PublishAO({});
    }
    // Separate from the occlusion, so either effect can run alone. The haze and its shadow image
    // each have a ratio of their own.
    if (m_make_VL) {
        checkRT(m_VL_texture, m_VL_resolution, m_select_VL_resolution, width, height, "screen VL");
        checkRT(m_VL_shadow_texture, m_VL_shadow_resolution, m_select_VL_shadow_resolution, width, height,
                "screen VLShadow");
    } else {
        releaseRT(m_VL_texture, m_VL_resolution);
        releaseRT(m_VL_shadow_texture, m_VL_shadow_resolution);
        PublishVL({});
    }
}

void CustomLightScreenPassGenerator::DRMultipleRender(const DRRenderParams& params) {
    engine::Camera& camera = ViewCamera(params, {0, 0, 0, 1});
    // Kept before the mask is cleared, since OcclusionRegion needs the view's layers to find the
    // readers.
    const auto shown = static_cast<unsigned>(camera.cullingMask());
    camera.setCullingMask(0);
    camera.setTargetTexture(nullptr);
    // Nothing is drawn through the camera: its view is all that the images need.
    const bool depth = static_cast<bool>(CustomLightManager::takeGPassScreenDepthTexture());
    // Without the G pass's depth there is nothing to work from, so the image is withdrawn; the
    // last frame's would not fit this view.
    if (m_make_AO && m_AO_material) {
        if (depth)
            makeAO(camera, shown);
        else
            PublishAO({});
    }
    if (m_make_VL && m_VL_material) {
        // Without a shadow light there is nothing to light the haze.
        if (depth && CustomLightManager::takeShadowLight())
            makeVL(camera);
        else
            PublishVL({});
    }
}

// Finds the rectangle of the published image that some surface reads. The reach is 2 pixels plus 8
// steps of the filter distance for each iteration: a distance of 1 and 2 iterations give 18. A
// negative distance counts by its size, and negative iterations count as none, just as
// SeparableBlur treats them. No value means that the whole image is to be drawn.
std::optional<engine::Rect> CustomLightScreenPassGenerator::OcclusionRegion(const engine::Camera& camera,
                                                                            unsigned shown) const {
    // Each blur pass carries what lies beyond the rectangle a few steps further in.
    const float reach =
        kRegionMargin + 8 * std::abs(m_AO_blur_filter_distance) * static_cast<float>(std::max(m_AO_blur_iterations, 0));
    std::optional<engine::Rect> region =
        RenderSupport::ScreenRectangle(camera, RenderSupport::ReaderBounds(shown, kAOKeyword), reach);
    if (region) {
        // From the screen's pixels to those of the image, which starts at the view's corner.
        const engine::Rect view = camera.pixelRect();
        region->x -= view.x;
        region->y -= view.y;
    }
    return region;
}

// Draws the raw occlusion, blurs it at that size and resolves it into the published image.
// DRMultipleUpdate must have made both textures, and the G pass's depth must be there.
void CustomLightScreenPassGenerator::makeAO(const engine::Camera& camera, unsigned shown) {
    engine::Material& material = *m_AO_material;
    // Three sets of the same four values, for the shadow and for the two occlusion terms. A new
    // parameter needs a line here as well as its field and setting.
    const std::pair<const char*, float> sets[] = {
        {"_AORadiusShadow", m_AO_radius_shadow},
        {"_AONormalBiasShadow", m_AO_normal_bias_shadow},
        {"_AOIntensityShadow", m_AO_intensity_shadow},
        {"_AOPowerShadow", m_AO_power_shadow},
        {"_AORadius1", m_AO_radius1},
        {"_AONormalBias1", m_AO_normal_bias1},
        {"_AOIntensity1", m_AO_intensity1},
        {"_AOPower1", m_AO_power1},
        {"_AORadius2", m_AO_radius2},
        {"_AONormalBias2", m_AO_normal_bias2},
        {"_AOIntensity2", m_AO_intensity2},
        {"_AOPower2", m_AO_power2},
    };
    for (const auto& [name, value] : sets)
        material.SetFloat(name, value);
    material.SetVector("_AOProjInfo", ProjectionInfo(camera.projectionMatrix()));
    material.SetTexture("_AONoise", m_AO_noise);

    // Only the surfaces whose materials read the occlusion need it: the passes are cut to their rectangle, and the
    // rest of the image holds none.
    const std::optional<engine::Rect> region = OcclusionRegion(camera, shown);
    // The resolve writes inside the rectangle only, so the rest of the image has to be filled
    // beforehand. Without a rectangle the resolve covers everything and this is left out.
    if (region)
        engine::Graphics::Blit(nullptr, m_AO_final_texture);
    // No reader is in view: the filled image is published and the costly passes are skipped.
    if (region && (region->width <= 0 || region->height <= 0))
        return PublishAO(m_AO_final_texture);
    {
        {
            // What a pixel where nothing was drawn holds: no occlusion, at the far plane. The pass leaves those.
            const engine::Graphics::TargetScope active(m_AO_texture);
            engine::Graphics::Clear(false, true, Color(0, 1, 0, 1));
        }
        // Holds for the occlusion pass and for all of the blur; the blur's temporary has the raw
        // image's size, so the same rectangle fits it. It ends with the block, before the resolve
        // at the other size.
        std::optional<engine::Graphics::ScissorScope> limit;
        if (region) {
            // The region is in pixels of the published image, and the raw one may be smaller. At
            // half size, x = 100 with width 200 becomes x = 48 with width 104, the 2 extra texels
            // on each side included.
            const Vec2 scale = Vec2(m_AO_texture->width(), m_AO_texture->height()) /
                               Vec2(m_AO_final_texture->width(), m_AO_final_texture->height());
            // The blur and the resolve read the raw texels a few steps beyond.
            limit.emplace(engine::Rect{region->x * scale.x - 2, region->y * scale.y - 2, region->width * scale.x + 4,
                                       region->height * scale.y + 4});
        }
        engine::Graphics::Blit(nullptr, m_AO_texture, m_AO_material, kOcclusion);
        // Blurred at the raw size in steps of the view's pixels, which is nearly what blurring the resolved image
        // gives, at a fraction of the pixels.
        SeparableBlur(m_AO_texture, m_AO_material, kBlur, m_AO_blur_iterations,
                      PixelStep(m_AO_final_texture, m_AO_blur_filter_distance), "_AOBlurSource", "_AOBlurStepX",
                      "_AOBlurStepY");
    }
    material.SetTexture("_AOBlitSource", m_AO_texture);
    // The resolve draws at the published size, so here the region applies unscaled.
    std::optional<engine::Graphics::ScissorScope> limit;
    if (region)
        limit.emplace(*region);
    engine::Graphics::Blit(nullptr, m_AO_final_texture, m_AO_material, kResolve);
    PublishAO(m_AO_final_texture);
}

// Draws the shadow along the view, blurs it, and lights the haze with it. It reads the shadow
// light without checking for one, so the caller must have made sure that it exists. Unlike makeAO
// it isn't cut to a rectangle: both images are drawn whole.
void CustomLightScreenPassGenerator::makeVL(const engine::Camera& camera) {
    engine::Material& material = *m_VL_material;
    const Node& light = *CustomLightManager::takeShadowLight()->node();
    material.SetFloat("_VLDistance", m_VLDistance);
    material.SetMatrix("_VLViewToWorldMatrix", camera.cameraToWorldMatrix());
    material.SetVector("_VLProjInfo", ProjectionInfo(camera.projectionMatrix()));
    material.SetFloat("_VLShadowIntensity", m_VLShadowIntensity);
    material.SetTexture("_VLNoise", m_AO_noise);
    material.SetVector("_VLLightDirection", Vec4(light.forward(), 0));
    const CustomLightData& data = CustomLightManager::takeShadowLight()->peekLightData();
    // Read from the light at each call, so a change of its colour or intensity shows in the next
    // image.
    material.SetColor("_VLLightColor", data.m_color_center * data.m_Intensity);
    engine::Graphics::Blit(nullptr, m_VL_shadow_texture, m_VL_material, kVLShadow);
    // Steps are in pixels of the shadow image itself, so a lower ratio widens the blur on screen:
    // 2 pixels at a quarter of the size span 8 of the view. The occlusion's blur, by contrast,
    // steps in the view's pixels.
    SeparableBlur(m_VL_shadow_texture, m_VL_material, kVLBlur, m_VLShadowBlurIterations,
                  PixelStep(m_VL_shadow_texture, m_VLShadowBlurFilterDistance), "_VLBlurSource", "_VLBlurStepX",
                  "_VLBlurStepY");

    // Asked for at each call and not kept by the generator, so a picture that the engine has
    // destroyed is made again.
    material.SetTexture("_VLDetail", TakeVLDetail());
    material.SetTexture("_VLShadow", m_VL_shadow_texture);
    material.SetFloat("_VLIntensity", m_VLIntensity);
    material.SetFloat("_VLDensity", m_VLDensity);
    material.SetFloat("_VLScatterG", m_VLScatterG);
    // This only binds the texture and sets the flag; its content comes from the blit that follows.
    PublishVL(m_VL_texture);
    engine::Graphics::Blit(nullptr, m_VL_texture, m_VL_material, kVLLight);
}
