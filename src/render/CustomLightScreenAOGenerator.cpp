/*
 * Makes an ambient occlusion image of the view in two full-screen passes, occlusion into one
 * texture and a blur of it into a second, and publishes the second for the lighting to read. The
 * update step sizes both textures and builds the sample list, or frees the textures when the
 * effect is off; the render step depends on what it left behind. The noise and the samples come
 * from fixed seeds. What is published is global shader state, so each path that stops making the
 * image also withdraws it.
 */
#include "render/CustomLightScreenAOGenerator.h"

#include "core/UniformRandom.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Texture.h"
#include "render/CustomLightScreenPassGenerator.h"
#include "render/RenderSupport.h"

#include <optional>

using engine::Shader, engine::Texture;

namespace {

constexpr int kNoiseSize = 4;
/// What the lighting include reads the occlusion under.
constexpr const char* kAOKeyword = "_KEYWORD_CUSTOM_SCREEN_AO";
/// The blur reads two pixels beyond its own.
constexpr float kBlurReach = 2;

// Handed to Blit as pass numbers of m_AO_material, so the order here must match the order of the
// shader's passes.
enum SSAOPass { kOcclusion, kBlur };

/// Directions in the plane, stored as `d / 2 + 0.5`.
Owned<engine::Texture2D> MakeNoise() {
    UniformRandom first(12345);
    UniformRandom second(1234567);
    std::vector<Color> texels;
    for (int i = 0; i < kNoiseSize * kNoiseSize; ++i) {
        // Maps two random numbers to -1..1 and scales the pair to unit length. A direction of (0,
        // -1) is then stored as (0.5, 0), since a texel holds no negative values.
        const Vec2 direction = glm::normalize(Vec2(2 * first.next() - 1, 2 * second.next() - 1));
        texels.emplace_back(0.5f + 0.5f * direction.x, 0.5f + 0.5f * direction.y, 0.5f, 1);
    }
    Owned<engine::Texture2D> noise = engine::Create<engine::Texture2D>(kNoiseSize, kNoiseSize);
    // Point filtering keeps each stored direction whole, where blending two neighbours would
    // shorten it; Repeat lets the small tile cover the view.
    noise->setFilterMode(engine::FilterMode::Point);
    noise->setWrapMode(engine::TextureWrapMode::Repeat);
    noise->SetPixels(texels);
    if (!noise->IsCreated())
        RenderSupport::ShowMemoryError();
    return noise;
}

} // namespace

const SettingFields<CustomLightScreenAOGenerator>& CustomLightScreenAOGenerator::settingFields() {
    using Self = CustomLightScreenAOGenerator;
    // Built at the first call and never deleted, so the returned reference holds until the program
    // ends.
    static const auto& kFields =
        *new SettingFields<Self>(SettingFields<Self>()
                                     .with("m_SSAO_do", &Self::m_SSAO_do)
                                     .with("m_SSAO_radius", &Self::m_SSAO_radius)
                                     .with("m_SSAO_sample_number", &Self::m_SSAO_sample_number));
    return kFields;
}

std::vector<float> CustomLightScreenAOGenerator::SampleKernel(int sampleCount) {
    // Each coordinate has its own generator, advanced once per sample, so sample i doesn't depend
    // on the count asked for. The third number isn't spread to -1..1 like the other two, which
    // keeps z from going negative.
    UniformRandom first(12345);
    UniformRandom second(1234567);
    UniformRandom third(123456789);
    std::vector<float> samples;
    for (int i = 0; i < sampleCount; ++i) {
        const Vec3 sample =
            glm::normalize(Vec3(2 * first.next() - 1, 2 * second.next() - 1, static_cast<float>(third.next())));
        samples.insert(samples.end(), {sample.x, sample.y, sample.z});
    }
    return samples;
}

void CustomLightScreenAOGenerator::checkRT(Owned<engine::RenderTexture>& RT, int fullWidth, int fullHeight,
                                           const char* /*logFlag*/) {
    RenderSupport::EnsureTexture(RT, {.width = fullWidth, .height = fullHeight});
}

void CustomLightScreenAOGenerator::releaseRT(Owned<engine::RenderTexture>& RT) {
    RT.Reset();
}

void CustomLightScreenAOGenerator::CreateMaterials() {
    if (!m_AO_material)
        m_AO_material = engine::Create<engine::Material>(Shader::Find("vaneth/Global/SSAOGenerator"));
    if (!m_AO_noise)
        m_AO_noise = MakeNoise();
}

// Withdraws the image or puts the last one back without drawing it again. With the effect off or
// the component inactive, it stays withdrawn even for `valid`.
void CustomLightScreenAOGenerator::setScreenImagesValid(bool valid) {
    CustomLightScreenPassGenerator::PublishAO(
        valid && m_SSAO_do && isActiveAndEnabled() ? Handle<Texture>(m_AO_final_texture) : nullptr);
}

void CustomLightScreenAOGenerator::OnDisable() {
    CustomLightPass::OnDisable();
    CustomLightScreenPassGenerator::PublishAO({});
}

void CustomLightScreenAOGenerator::OnDestroy() {
    // Withdrawn before the textures go, so that no global still names a freed image.
    CustomLightScreenPassGenerator::PublishAO({});
    releaseRT(m_AO_texture);
    releaseRT(m_AO_final_texture);
}

void CustomLightScreenAOGenerator::DRMultipleUpdate(const DRRenderParams& params) {
    if (!m_SSAO_do) {
        CustomLightScreenPassGenerator::PublishAO({});
        releaseRT(m_AO_texture);
        releaseRT(m_AO_final_texture);
        return;
    }
    const int count = std::max(m_SSAO_sample_number, 0);
    // Three floats per sample: 64 samples make 192. The list is rebuilt only when the count
    // changes, and a negative setting counts as 0.
    if (m_AO_samples.size() != 3 * static_cast<std::size_t>(count))
        m_AO_samples = SampleKernel(count);
    checkRT(m_AO_texture, params.getViewWidth(), params.getViewHeight(), "screen AO");
    checkRT(m_AO_final_texture, params.getViewWidth(), params.getViewHeight(), "screen Final AO");
}

void CustomLightScreenAOGenerator::DRMultipleRender(const DRRenderParams& params) {
    engine::Camera& camera = ViewCamera(params, {0, 0, 0, 1});
    // Read before the mask is cleared: makeSSAO needs the view's layers to find the surfaces that
    // read the occlusion, while the camera itself is to draw nothing.
    const auto shown = static_cast<unsigned>(camera.cullingMask());
    camera.setCullingMask(0);
    camera.setTargetTexture(nullptr);
    if (!m_SSAO_do || !m_AO_material)
        return;
    if (CustomLightManager::takeGPassScreenDepthTexture())
        makeSSAO(camera, shown);
    else
        CustomLightScreenPassGenerator::PublishAO({});
}

void CustomLightScreenAOGenerator::makeSSAO(const engine::Camera& camera, unsigned shown) {
    engine::Material& material = *m_AO_material;
    const auto width = static_cast<float>(m_AO_texture->width());
    const auto height = static_cast<float>(m_AO_texture->height());
    material.SetFloat("_Radius", m_SSAO_radius);
    // Taken from the list and not from the setting, so the count always fits the array passed
    // below.
    material.SetFloat("_SampleNumber", static_cast<float>(m_AO_samples.size() / 3));
    material.SetTexture("_NoiseTexture", m_AO_noise);
    // Repeats the noise so that one texel falls on one pixel: a width of 1920 gives 480 repeats of
    // 4.
    material.SetFloat("_NoiseUVScaleX", width / kNoiseSize);
    material.SetFloat("_NoiseUVScaleY", height / kNoiseSize);
    material.SetFloatArray("_SampleArray", m_AO_samples);
    material.SetMatrix("_ProjectMatrix", camera.projectionMatrix());
    // What a pixel where nothing was drawn holds: no occlusion, at the far plane. Both passes leave those.
    for (const Owned<engine::RenderTexture>* image : {&m_AO_texture, &m_AO_final_texture}) {
        const engine::Graphics::TargetScope active(*image);
        engine::Graphics::Clear(false, true, Color(0, 1, 0, 1));
    }
    // Only the surfaces whose materials read the occlusion need it: both passes are cut to their rectangle, and the
    // rest of the images holds none.
    std::optional<engine::Rect> region =
        RenderSupport::ScreenRectangle(camera, RenderSupport::ReaderBounds(shown, kAOKeyword), kBlurReach);
    // The rectangle counts from the screen's corner but the images from the view's: with a view
    // that starts at x = 960, 1000 becomes 40. Without a rectangle nothing is cut and both passes
    // cover the whole image.
    if (region) {
        region->x -= camera.pixelRect().x;
        region->y -= camera.pixelRect().y;
        // No reader is in view, so the cleared image is published as it is.
        if (region->width <= 0 || region->height <= 0)
            return CustomLightScreenPassGenerator::PublishAO(m_AO_final_texture);
    }
    {
        // Grown by the blur's reach on each side, so that the blur finds drawn pixels at its edge:
        // 100 x 50 becomes 104 x 54. The limit ends with this block, and the blur then gets the
        // smaller rectangle.
        std::optional<engine::Graphics::ScissorScope> limit;
        if (region)
            limit.emplace(engine::Rect{region->x - kBlurReach, region->y - kBlurReach, region->width + 2 * kBlurReach,
                                       region->height + 2 * kBlurReach});
        engine::Graphics::Blit(nullptr, m_AO_texture, m_AO_material, kOcclusion);
    }
    material.SetTexture("_BlurSource", m_AO_texture);
    material.SetFloat("_BlurStepX", 1 / width);
    material.SetFloat("_BlurStepY", 1 / height);
    std::optional<engine::Graphics::ScissorScope> limit;
    if (region)
        limit.emplace(*region);
    engine::Graphics::Blit(nullptr, m_AO_final_texture, m_AO_material, kBlur);
    CustomLightScreenPassGenerator::PublishAO(m_AO_final_texture);
}
