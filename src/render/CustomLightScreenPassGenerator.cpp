#include "render/CustomLightScreenPassGenerator.h"

#include "core/UniformRandom.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Texture.h"
#include "render/CustomLightDefaultTextureProvider.h"
#include "render/RenderSupport.h"

using engine::RenderTexture, engine::Shader, engine::Texture;

namespace {

constexpr const char* kAOKeyword = "_KEYWORD_CUSTOM_SCREEN_AO";
constexpr int kNoiseSize = 4;
constexpr std::uint64_t kNoiseSeed = 12345;

enum AOPass { kOcclusion, kResolve, kBlur };

void PublishAO(Handle<Texture> texture) {
    Shader::globals().SetKeyword(kAOKeyword, static_cast<bool>(texture));
    Shader::globals().SetTexture("_CustomScreenAO",
                                 texture ? texture : CustomLightDefaultTextureProvider::takeARGB32Black());
}

/// Unit directions, stored as `d / 2 + 0.5`.
Owned<engine::Texture2D> MakeTurnNoise() {
    UniformRandom random(kNoiseSeed);
    std::vector<Color> texels;
    for (int i = 0; i < kNoiseSize * kNoiseSize; ++i) {
        const float angle = static_cast<float>(random.next() * 2 * glm::pi<double>());
        texels.emplace_back(0.5f + 0.5f * std::cos(angle), 0.5f + 0.5f * std::sin(angle), 0.5f, 1);
    }
    Owned<engine::Texture2D> noise = engine::Create<engine::Texture2D>(kNoiseSize, kNoiseSize);
    noise->setFilterMode(engine::FilterMode::Point);
    noise->setWrapMode(engine::TextureWrapMode::Repeat);
    noise->SetPixels(texels);
    return noise;
}

/// Blurs `image` along x, then along y, `iterations` times, through a temporary of its size.
void SeparableBlur(const Handle<RenderTexture>& image, const Handle<engine::Material>& material, int pass,
                   int iterations, float distance, const char* source, const char* stepX, const char* stepY) {
    if (iterations <= 0)
        return;
    const engine::TemporaryTexture temporary({.width = image->width(), .height = image->height()});
    for (int i = 0; i < iterations; ++i) {
        material->SetTexture(source, image);
        material->SetFloat(stepX, distance / static_cast<float>(image->width()));
        material->SetFloat(stepY, 0);
        engine::Graphics::Blit(nullptr, temporary.get(), material, pass);
        material->SetTexture(source, temporary.get());
        material->SetFloat(stepX, 0);
        material->SetFloat(stepY, distance / static_cast<float>(image->height()));
        engine::Graphics::Blit(nullptr, image, material, pass);
    }
}

} // namespace

const SettingFields<CustomLightScreenPassGenerator>& CustomLightScreenPassGenerator::settingFields() {
    using Self = CustomLightScreenPassGenerator;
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
                                     .with("m_AO_blur_filter_distance", &Self::m_AO_blur_filter_distance));
    return kFields;
}

glm::ivec2 CustomLightScreenPassGenerator::RatioSize(EScreenPassRatio ratio, int width, int height, const char* what) {
    int divisor = 1;
    if (ratio >= ESPR_Full && ratio <= ESPR_OneSixteenth)
        divisor = 1 << ratio;
    else
        Log::Error("CustomLight's {} is opened, but resolution is bad, use Full RT instead", what);
    return {std::max(width / divisor, 1), std::max(height / divisor, 1)};
}

Vec4 CustomLightScreenPassGenerator::ProjectionInfo(const Mat4& projection) {
    // Row r, column c is projection[c][r].
    return {-2 / projection[0][0], -2 / projection[1][1], (1 - projection[0][2]) / projection[0][0],
            (1 + projection[1][2]) / projection[1][1]};
}

void CustomLightScreenPassGenerator::CreateMaterials() {
    if (!m_AO_material)
        m_AO_material = engine::Create<engine::Material>(Shader::Find("vaneth/Global/ScreenAOGenerator"));
    if (!m_AO_noise)
        m_AO_noise = MakeTurnNoise();
}

void CustomLightScreenPassGenerator::OnDisable() {
    CustomLightPass::OnDisable();
    // Its readers must not go on reading an image that is no longer made.
    PublishAO({});
}

void CustomLightScreenPassGenerator::OnDestroy() {
    PublishAO({});
    ReleaseAO();
}

void CustomLightScreenPassGenerator::setScreenImagesValid(bool valid) {
    PublishAO(valid && m_make_AO && isActiveAndEnabled() ? Handle<Texture>(m_AO_final_texture) : nullptr);
}

void CustomLightScreenPassGenerator::ReleaseAO() {
    m_AO_texture.Reset();
    m_AO_final_texture.Reset();
}

void CustomLightScreenPassGenerator::DRMultipleUpdate(const DRRenderParams& params) {
    const int width = params.getViewWidth();
    const int height = params.getViewHeight();
    if (!m_make_AO) {
        ReleaseAO();
        PublishAO({});
        return;
    }
    const glm::ivec2 raw = RatioSize(m_select_AO_resolution, width, height, "screen AO");
    RenderSupport::EnsureTexture(m_AO_texture, {.width = raw.x, .height = raw.y});
    RenderSupport::EnsureTexture(m_AO_final_texture, {.width = width, .height = height});
}

void CustomLightScreenPassGenerator::DRMultipleRender(const DRRenderParams& params) {
    engine::Camera& camera = ViewCamera(params, {0, 0, 0, 1});
    camera.setCullingMask(0);
    camera.setTargetTexture(nullptr);
    // Nothing is drawn through the camera: its view is all that the images need.
    if (!m_make_AO || !m_AO_material)
        return;
    if (CustomLightManager::takeGPassScreenDepthTexture())
        MakeAO(camera);
    else
        PublishAO({});
}

void CustomLightScreenPassGenerator::MakeAO(const engine::Camera& camera) {
    engine::Material& material = *m_AO_material;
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

    engine::Graphics::Blit(nullptr, m_AO_texture, m_AO_material, kOcclusion);
    material.SetTexture("_AOBlitSource", m_AO_texture);
    engine::Graphics::Blit(nullptr, m_AO_final_texture, m_AO_material, kResolve);
    SeparableBlur(m_AO_final_texture, m_AO_material, kBlur, m_AO_blur_iterations, m_AO_blur_filter_distance,
                  "_AOBlurSource", "_AOBlurStepX", "_AOBlurStepY");
    PublishAO(m_AO_final_texture);
}
