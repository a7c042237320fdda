#include "render/CustomLightSSSRuntimeGenerator.h"

#include "core/UniformRandom.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Texture.h"
#include "render/CustomLightDefaultTextureProvider.h"
#include "render/RenderLayers.h"
#include "render/RenderSupport.h"

using engine::RenderTexture, engine::Shader, engine::Texture;

namespace {

constexpr const char* kGenerating = "_KEYWORD_CUSTOM_SSS_RUNTIME_GENERATING_RENDERING";
constexpr const char* kFetch = "_KEYWORD_CUSTOM_SSS_RUNTIME_FETCH_RENDERING";
constexpr const char* kBouncedFetch = "_KEYWORD_CUSTOM_GI_RUNTIME_OPTIMIZATIONAL_FETCH_RENDERING";
constexpr int kJitterSize = 64;
/// Pixels around the skin's bounds on screen, for rounding: the blur keeps every pixel that is not skin empty.
constexpr float kSkinMargin = 2;

enum ScatterPass { kPrepare, kBlur, kBlend, kSeen, kUnseen };

using ProfileColumn = CustomLightSSSRuntimeGenerator::ProfileColumn;

/// The six Gaussians of a skin's diffusion profile: their variances in square millimetres, and their red, green and
/// blue weights.
constexpr ProfileColumn kVariances{0.0064f, 0.0484f, 0.187f, 0.567f, 1.99f, 7.41f};
constexpr std::array<ProfileColumn, 3> kChannelWeights{{
    {0.233f, 0.1f, 0.118f, 0.113f, 0.358f, 0.078f},
    {0.455f, 0.336f, 0.198f, 0.007f, 0.004f, 0},
    {0.649f, 0.344f, 0, 0.007f, 0, 0},
}};

/// The profile's weights at the range times each offset, each channel summing to 1.
void FillKernel(CustomLightSSSRuntimeGenerator::Kernel& kernel, float range) {
    Vec3 total(0);
    for (int i = 0; i < CustomLightSSSRuntimeGenerator::ConstMaxSampleNumber; ++i) {
        const float offset = -1 + 0.125f * static_cast<float>(i);
        const float r = offset * range;
        Vec3 weights;
        for (int channel = 0; channel < 3; ++channel)
            weights[channel] =
                CustomLightSSSRuntimeGenerator::calculateGaussianSum(kChannelWeights.at(channel), kVariances, r);
        kernel.at(i) = Vec4(weights, offset);
        total += weights;
    }
    for (Vec4& entry : kernel)
        entry = Vec4(Vec3(entry) / total, entry.w);
}

/// Directions in the first quadrant, one a texel.
Owned<engine::Texture2D> MakeJitter() {
    UniformRandom first(12345);
    UniformRandom second(1234567);
    std::vector<Color> texels;
    for (int i = 0; i < kJitterSize * kJitterSize; ++i) {
        const Vec2 direction = glm::normalize(Vec2(first.next(), second.next()));
        texels.emplace_back(direction.x, direction.y, 0, 0);
    }
    Owned<engine::Texture2D> jitter = engine::Create<engine::Texture2D>(kJitterSize, kJitterSize);
    jitter->setFilterMode(engine::FilterMode::Point);
    jitter->setWrapMode(engine::TextureWrapMode::Repeat);
    jitter->SetPixels(texels);
    if (!jitter->IsCreated())
        RenderSupport::ShowMemoryError();
    return jitter;
}

void Publish(Handle<Texture> scattered) {
    engine::ShaderState& globals = Shader::globals();
    globals.DisableKeyword(kGenerating);
    globals.SetKeyword(kFetch, static_cast<bool>(scattered));
    globals.SetTexture("_CustomSSSRuntimeTexture",
                       scattered ? scattered : CustomLightDefaultTextureProvider::takeARGB32Black());
}

} // namespace

const SettingFields<CustomLightSSSRuntimeGenerator>& CustomLightSSSRuntimeGenerator::settingFields() {
    using Self = CustomLightSSSRuntimeGenerator;
    static const auto& kFields =
        *new SettingFields<Self>(SettingFields<Self>()
                                     .with("m_doSSS", &Self::m_doSSS)
                                     .with("m_depth_correction", &Self::m_depth_correction)
                                     .with("m_jitter_radius", &Self::m_jitter_radius)
                                     .with("m_kernel_range", &Self::m_kernel_range)
                                     .with("m_distance", &Self::m_distance)
                                     .with("m_kernel_range_narrow", &Self::m_kernel_range_narrow)
                                     .with("m_distance_narrow", &Self::m_distance_narrow)
                                     .with("m_blend_value", &Self::m_blend_value));
    return kFields;
}

float CustomLightSSSRuntimeGenerator::calculateGaussianSum(const ProfileColumn& WC, const ProfileColumn& V, float r) {
    float sum = 0;
    for (std::size_t k = 0; k < WC.size(); ++k)
        sum += WC.at(k) * std::exp(-r * r / V.at(k));
    return sum;
}

void CustomLightSSSRuntimeGenerator::calculateGaussianKernel() {
    m_gaussian_kernel_size = ConstMaxSampleNumber;
    FillKernel(m_gaussian_kernel, m_kernel_range);
    FillKernel(m_gaussian_kernel_narrow, m_kernel_range_narrow);
}

void CustomLightSSSRuntimeGenerator::CreateMaterials() {
    if (!m_material)
        m_material = engine::Create<engine::Material>(Shader::Find("vaneth/Global/ShaderCustomSSSRuntimeGenerator"));
    if (!m_jitter_texture)
        m_jitter_texture = MakeJitter();
}

void CustomLightSSSRuntimeGenerator::setScreenImagesValid(bool valid) {
    Publish(valid && m_doSSS && isActiveAndEnabled() ? Handle<Texture>(m_SSS_texture) : nullptr);
}

void CustomLightSSSRuntimeGenerator::OnDisable() {
    CustomLightPass::OnDisable();
    // A skin that went on fetching a texture that is no longer made would keep a stale light, or none.
    Publish({});
}

void CustomLightSSSRuntimeGenerator::OnDestroy() {
    Publish({});
    ReleaseTextures();
}

void CustomLightSSSRuntimeGenerator::ReleaseTextures() {
    m_SSS_texture.Reset();
    m_wide_texture.Reset();
    m_narrow_texture.Reset();
}

void CustomLightSSSRuntimeGenerator::DRMultipleUpdate(const DRRenderParams& params) {
    if (!m_doSSS) {
        if (peekCamera())
            peekCamera()->setTargetTexture(nullptr);
        ReleaseTextures();
        Publish({});
        return;
    }
    const engine::TextureFormat format =
        CustomLightManager::isHDRRender() ? engine::TextureFormat::RGBAHalf : engine::TextureFormat::ARGB32;
    const engine::RenderTextureDesc desc{
        .width = params.getViewWidth(), .height = params.getViewHeight(), .format = format};
    engine::RenderTextureDesc withDepth = desc;
    withDepth.depthBits = 24;
    RenderSupport::EnsureTexture(m_SSS_texture, withDepth);
    for (Owned<RenderTexture>* texture : {&m_wide_texture, &m_narrow_texture})
        RenderSupport::EnsureTexture(*texture, desc);
}

void CustomLightSSSRuntimeGenerator::DRMultipleRender(const DRRenderParams& params) {
    engine::Camera& camera = ViewCamera(params, {0, 0, 0, 0});
    if (!CustomLightManager::takeGPassScreenDepthTexture())
        return Publish({});
    camera.setCullingMask(RenderLayers::Mask(RenderLayers::kSubsurface));
    camera.setTargetTexture(m_SSS_texture);
    Shader::globals().SetTexture("_CustomSSSRuntimeTexture", m_SSS_texture);

    // Whatever happens in the render, the skin must not be left drawing for this pass, nor fetch a half-made image.
    // The bounced light that the pre-pass stored is the front surface's, which here may be what hides the skin: the
    // skin works out its own.
    struct Restore {
        Handle<Texture> made;
        bool bouncedFetched = Shader::globals().IsKeywordEnabled(kBouncedFetch);
        ~Restore() {
            Shader::globals().SetKeyword(kBouncedFetch, bouncedFetched);
            Publish(made);
        }
    } restore;
    // Only skin is blurred, and the render leaves every other pixel empty: the chain keeps them so within the skin's
    // rectangle of the view, and leaves out the rest.
    const std::optional<engine::Rect> skin = RenderSupport::ScreenRectangle(
        camera, RenderSupport::RendererBounds(RenderLayers::Mask(RenderLayers::kSubsurface)), kSkinMargin);
    const bool drawsSkin = !skin || (skin->width > 0 && skin->height > 0);
    Shader::globals().EnableKeyword(kGenerating);
    Shader::globals().DisableKeyword(kFetch);
    Shader::globals().DisableKeyword(kBouncedFetch);
    if (m_material && drawsSkin) {
        // Skin behind what the view shows is left out by the depth test, before it is shaded.
        SeenDepth(skin);
        camera.setClearFlags(engine::CameraClearFlags::Nothing);
    }
    camera.Render();
    Shader::globals().DisableKeyword(kGenerating);
    if (m_material && drawsSkin)
        BlurChain(m_SSS_texture, skin);
    restore.made = m_SSS_texture;
}

void CustomLightSSSRuntimeGenerator::SeenDepth(const std::optional<engine::Rect>& skin) {
    const Handle<RenderTexture> image = m_SSS_texture;
    const engine::Graphics::TargetScope active(image);
    engine::Graphics::Clear(true, true, Color(0));
    std::optional<engine::Graphics::ScissorScope> limit;
    if (skin)
        limit.emplace(*skin);
    engine::Graphics::DrawFullScreen(image, m_material, kSeen);
}

void CustomLightSSSRuntimeGenerator::BlurChain(const Handle<RenderTexture>& image,
                                               const std::optional<engine::Rect>& skin) {
    engine::Material& material = *m_material;
    std::optional<engine::Graphics::ScissorScope> limit;
    if (skin)
        limit.emplace(*skin);
    calculateGaussianKernel();
    const auto width = static_cast<float>(image->width());
    const auto height = static_cast<float>(image->height());
    material.SetInt("_GaussianKernelSize", m_gaussian_kernel_size);
    material.SetFloat("_StepX", 1 / width);
    material.SetFloat("_StepY", 1 / height);
    material.SetFloat("_DepthCorrection", m_depth_correction);
    material.SetFloat("_JitterRadius", m_jitter_radius);
    material.SetTexture("_JitterTexture", m_jitter_texture);
    material.SetFloat("_JitterUVScaleX", width / kJitterSize);
    material.SetFloat("_JitterUVScaleY", height / kJitterSize);
    material.SetVectorArray("_GaussianKernel", m_gaussian_kernel);
    material.SetFloat("_Distance", m_distance);
    material.SetVectorArray("_GaussianKernelNarrow", m_gaussian_kernel_narrow);
    material.SetFloat("_DistanceNarrow", m_distance_narrow);
    material.SetFloat("_BlendValue", m_blend_value);

    // The skin's render left the depth of what hides the skin wherever it drew none: that goes back to the far plane,
    // so that the blurs, drawn against this depth, leave every pixel that holds no skin as the clear left it.
    material.SetTexture("_SourceTexture", image);
    {
        // It reads the image's own pixels alone, and writes none of them.
        std::optional<engine::Graphics::ScissorScope> own;
        if (skin)
            own.emplace(*skin, 0);
        engine::Graphics::DrawFullScreen(image, m_material, kUnseen);
    }
    // Across with both kernels at once, then each down and the two blended, into the image. Emptying a target is a
    // clear, which no rectangle limits: what the second blur reads beyond the skin stays empty.
    for (const Owned<RenderTexture>* target : {&m_wide_texture, &m_narrow_texture})
        engine::Graphics::Blit(nullptr, *target);
    material.SetTexture("_SourceTexture", image);
    material.SetTexture("_SourceTextureNarrow", image);
    material.SetFloat("_BlurDirectionX", 1);
    material.SetFloat("_BlurDirectionY", 0);
    engine::Graphics::DrawFullScreen(engine::RenderTarget({m_wide_texture, m_narrow_texture}, image), m_material,
                                     kBlur);
    material.SetTexture("_SourceTexture", m_wide_texture);
    material.SetTexture("_SourceTextureNarrow", m_narrow_texture);
    material.SetFloat("_BlurDirectionX", 0);
    material.SetFloat("_BlurDirectionY", 1);
    engine::Graphics::DrawFullScreen(engine::RenderTarget({image}, image), m_material, kBlend);
}
