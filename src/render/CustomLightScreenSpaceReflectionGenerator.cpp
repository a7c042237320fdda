#include "render/CustomLightScreenSpaceReflectionGenerator.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/Material.h"
#include "render/PlatformRenderDriver.h"
#include "render/RenderSupport.h"

using engine::RenderTexture, engine::Shader;

namespace {

enum Pass { kTrace, kBlurAlongStep, kBlurAround, kComposite };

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
                                "CustomRelpacementTagReceiveSSR");
    camera.Render();
}

void CustomLightScreenSpaceReflectionGenerator::Blur(const Handle<RenderTexture>& from, const Handle<RenderTexture>& to,
                                                     int pass) {
    m_material->SetTexture("_BlurSource", from);
    engine::Graphics::Blit(nullptr, to, m_material, pass);
    ++m_blur_passes;
}

void CustomLightScreenSpaceReflectionGenerator::makeSSR(const Handle<RenderTexture>& source) {
    m_blur_passes = 0;
    if (!m_doSSR || !source || !m_SSR_texture || !m_material)
        return;
    m_material->SetTexture("_DataTexture", m_SSR_data_texture);
    m_material->SetTexture("_SourceTexture", source);
    m_material->SetInt("_SourceWidth", source->width());
    m_material->SetInt("_SourceHeight", source->height());
    {
        // What a pixel with no receiver holds; the trace leaves those.
        const engine::Graphics::TargetScope active(m_SSR_texture);
        engine::Graphics::Clear(false, true, Color(0));
    }
    engine::Graphics::Blit(nullptr, m_SSR_texture, m_material, kTrace);

    const auto width = static_cast<float>(m_SSR_texture->width());
    const auto height = static_cast<float>(m_SSR_texture->height());
    const engine::TemporaryTexture temporary({.width = m_SSR_texture->width(), .height = m_SSR_texture->height()});
    const Handle<RenderTexture>& image = m_SSR_texture;
    switch (m_blurType) {
    case ESSRBT_2D:
        m_material->SetFloat("_BlurStepX", 1 / width);
        m_material->SetFloat("_BlurStepY", 1 / height);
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
    engine::Graphics::Blit(nullptr, source, m_material, kComposite);
}

bool CustomLightScreenSpaceReflectionGenerator::LayOver(const Handle<RenderTexture>& picture) {
    const Handle<CustomLightScreenSpaceReflectionGenerator> generator =
        CustomLightManager::takeScreenSpaceReflectionGenerator();
    const Handle<PlatformRenderDriver> driver = PlatformRenderDriver::instance();
    if (!generator || !generator->m_doSSR || !driver)
        return false;
    generator->prepareSSR(driver->MakeParams());
    generator->makeSSR(picture);
    return true;
}
