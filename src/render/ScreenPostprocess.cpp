/*
 * Reworks the camera's finished picture in a set of image effects. Each OnRenderImage first lets
 * PassesThrough deal with partial renders, then falls back to a plain copy when the effect is off
 * or has no material, so the destination is filled on these early ways out too.
 * CustomLightPostProcess splits its work into inputs, region and draw, and
 * ScreenPostprocessSmoothEdges and CustomLightPostProcessHP define their own versions of some of
 * these steps.
 */
#include "render/ScreenPostprocess.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/Material.h"
#include "engine/scene/Node.h"
#include "render/MainSceneRTCamera.h"
#include "render/RenderLayers.h"
#include "render/RenderSupport.h"
#include "render/ScreenBackground.h"
#include "render/StudioFloor.h"

using engine::Material, engine::RenderTexture, engine::Shader;
using engine::Graphics::Blit;

namespace {

// The values are pass indices handed to Blit, so they must follow the order of the passes in the
// shader.
enum AtmospherePass { kDownSample = 0, kBlur = 2, kCompose = 3 };

/// The pixels around a figure's outline that the edge smoothing may change, and more than its box can miss by.
constexpr float kSmoothingReach = 4;
/// How far from a pixel the edge smoothing reads the picture: along an edge to its next step (twelve pixels and a
/// half), a filtered look's neighbour, and the other pixel of its quad.
constexpr int kSmoothingReads = 16;

/// Makes the material on first need. False when there is no shader to make it from.
bool EnsureMaterial(Owned<Material>& material, const Handle<Shader>& shader) {
    // An existing material is kept even if `shader` has changed since.
    if (!material && shader)
        material = engine::Create<Material>(shader);
    return static_cast<bool>(material);
}

/// Copies the picture through, at no cost, while the scene camera renders a part of its frame: only the finished frame
/// is reworked, and once.
bool PassesThrough(const engine::Component& effect, const Handle<RenderTexture>& source,
                   const Handle<RenderTexture>& destination) {
    if (MainSceneRTCamera::ShowsFinishedFrame(effect))
        return false;
    // The destination is filled now, and true tells the caller to return without drawing again.
    Blit(source, destination);
    return true;
}

} // namespace

ScreenPostprocessGamma::ScreenPostprocessGamma() : gammaShader(Shader::Find("ZIZ/PostProcess/Gamma")) {}

void ScreenPostprocessGamma::OnRenderImage(Handle<RenderTexture> source, Handle<RenderTexture> destination) {
    if (PassesThrough(*this, source, destination))
        return;
    const Vec4 levels(gammaMinLevel, gammaMaxLevel, gamma, 0);
    // Levels of 0, 1 and gamma 1 take the plain copy. They are tested first, so no material is
    // made until other levels are set.
    if (levels == Vec4(0, 1, 1, 0) || !EnsureMaterial(_Mat, gammaShader)) {
        Blit(source, destination);
        return;
    }
    _Mat->SetVector("_MinMaxGamma", levels);
    Blit(source, destination, _Mat, 0);
}

ScreenPostprocessAtmosphere::ScreenPostprocessAtmosphere() : mShader(Shader::Find("ZIZ/PostProcess/Atmosphere")) {}

void ScreenPostprocessAtmosphere::OnRenderImage(Handle<RenderTexture> source, Handle<RenderTexture> destination) {
    if (PassesThrough(*this, source, destination))
        return;
    if (!EnsureMaterial(mMaterial, mShader) || mOuterGlowTimes <= 0) {
        Blit(source, destination);
        return;
    }
    // Shifting an int by a negative amount or by its full width is undefined, so the setting is
    // held within range.
    const int shift = std::clamp(mOuterDownSamplerTimes, 0, 30);
    // A 1920 by 1080 source with a shift of 2 gives 480 by 270. With a shift of 11 both sides
    // would be 0, which the lower bound raises to 1.
    const engine::RenderTextureDesc small{std::max(source->width() >> shift, 1),
                                          std::max(source->height() >> shift, 1)};
    RenderSupport::EnsureTexture(mRenderTextureDS, small);
    RenderSupport::EnsureTexture(mRenderTextureDSTemp, small);

    mMaterial->SetTexture("_SourceTex", source);
    Blit(nullptr, mRenderTextureDS, mMaterial, kDownSample);
    // Each round blurs into the second texture and back, since a pass cannot read the texture it
    // writes, and so the result ends in mRenderTextureDS. Three rounds make six blurs, of which
    // only the first is marked as first and only the sixth as final.
    for (int i = 0; i < mOuterGlowTimes; ++i) {
        Blur(mRenderTextureDS, mRenderTextureDSTemp, i == 0, false);
        Blur(mRenderTextureDSTemp, mRenderTextureDS, false, i == mOuterGlowTimes - 1);
    }
    // Blur has left a small texture in this slot, so the full picture must be put back before
    // composing.
    mMaterial->SetTexture("_SourceTex", source);
    mMaterial->SetTexture("_OuterGlowTex", mRenderTextureDS);
    Blit(nullptr, destination, mMaterial, kCompose);
}

void ScreenPostprocessAtmosphere::Blur(const Handle<RenderTexture>& from, const Handle<RenderTexture>& to, bool first,
                                       bool final) const {
    mMaterial->SetTexture("_SourceTex", from);
    // The step is a share of the texture's width: a glow size of 2 on 480 pixels gives about
    // 0.0042. As it counts pixels of the small texture, stronger downsampling spreads the same
    // size further over the screen.
    mMaterial->SetFloat("_BlurStepX", mOuterGlowSize / static_cast<float>(from->width()));
    mMaterial->SetFloat("_BlurStepY", mOuterGlowSize / static_cast<float>(from->height()));
    mMaterial->SetInt("_IsFirstBlurStep", first);
    mMaterial->SetInt("_IsFinalBlurStep", final);
    mMaterial->SetColor("_GlowColor", mOuterGlowColor);
    Blit(nullptr, to, mMaterial, kBlur);
}

void ScreenPostprocessAtmosphere::OnDestroy() {
    mRenderTextureDS.Reset();
    mRenderTextureDSTemp.Reset();
    mMaterial.Reset();
}

void PostGlowBloomScene::OnRenderImage(Handle<RenderTexture> source, Handle<RenderTexture> destination) {
    if (PassesThrough(*this, source, destination))
        return;
    // The copy has to come before the layer camera's render, which draws over what the destination
    // holds. Without a main scene camera this copy is the whole result.
    Blit(source, destination);
    Shader::globals().SetTexture("_MainSceneColorTex", source);
    const Handle<MainSceneRTCamera> scene = MainSceneRTCamera::instance();
    if (!scene)
        return;
    engine::Camera& camera = RenderSupport::LayerCamera(
        _InternalCamera, "_PostGlowBloomSceneCamera", *scene->sceneCamera(), RenderLayers::kGlowAndBloom, destination);
    camera.Render();
    // The camera is kept for later frames and would otherwise go on pointing at this destination.
    camera.setTargetTexture(nullptr);
}

void CustomLightPostProcess::Start() {
    // If the shader is not found the material stays empty, and OnRenderImage copies the picture
    // through.
    EnsureMaterial(m_material, Shader::Find(m_shader_name));
}

void CustomLightPostProcess::SetInputs(Material& material, const Handle<RenderTexture>& source) {
    material.SetTexture("_MainScene", source);
}

void CustomLightPostProcess::OnRenderImage(Handle<RenderTexture> source, Handle<RenderTexture> destination) {
    if (PassesThrough(*this, source, destination))
        return;
    if (!m_do || !m_material) {
        Blit(source, destination);
        return;
    }
    SetInputs(*m_material, source);
    const std::optional<engine::Rect> region = Region();
    if (!region) {
        // No region means the whole picture is drawn. A material that blends needs the source
        // beneath it; one that overwrites everything can do without that copy.
        if (BlendsOver())
            Blit(source, destination);
        Blit(nullptr, destination, m_material);
        return;
    }
    // The pixels outside the region keep the source's.
    Blit(source, destination);
    // An empty region leaves the plain copy as the result.
    if (region->width > 0 && region->height > 0) {
        // The optional outlives the branch that fills it, so the limit still holds during the Blit
        // and ends with this block.
        std::optional<engine::Graphics::ScissorScope> limit;
        if (const std::optional<int> reads = RegionReads())
            limit.emplace(*region, *reads);
        else
            limit.emplace(*region);
        Blit(nullptr, destination, m_material);
    }
}

std::optional<engine::Rect> ScreenPostprocessSmoothEdges::Region() const {
    const Handle<engine::Camera> camera = node()->GetComponent<engine::Camera>();
    // Without a camera no region can be worked out, so the whole picture is smoothed.
    if (!camera)
        return std::nullopt;
    // See-through things are drawn after the scene, by a camera of their own.
    const auto shown =
        static_cast<unsigned>(camera->cullingMask() | RenderLayers::Mask(RenderLayers::kOrderIndependent));
    // A background covers the whole screen, and its bounds would make the region useless as a
    // limit, so roots with one are left out, as are those with a floor.
    const std::vector<engine::Bounds> boxes = RenderSupport::RendererBounds(shown, [](const Node& root) {
        return !root.GetComponent<ScreenBackground>() && !root.GetComponent<StudioFloor>();
    });
    // No boxes give an empty region and so a plain copy, while a box that reaches behind the near
    // plane gives none and so the whole picture.
    return RenderSupport::ScreenRectangle(*camera, boxes, kSmoothingReach);
}

std::optional<int> ScreenPostprocessSmoothEdges::RegionReads() const {
    return kSmoothingReads;
}

void CustomLightPostProcessHP::SetInputs(Material& material, const Handle<RenderTexture>& source) {
    const Vec2 size(source->width(), source->height());
    // Holds the size and its reciprocal: 1920 by 1080 gives 1920, 1080, about 0.00052 and about
    // 0.00093, the last two being the step from one pixel to the next.
    m_source_texture_size = Vec4(size, 1.0f / size);
    material.SetTexture("_SourceTexture", source);
    material.SetVector("_SourceTextureSize", m_source_texture_size);
}
