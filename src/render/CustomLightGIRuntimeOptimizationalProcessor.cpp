#include "render/CustomLightGIRuntimeOptimizationalProcessor.h"

#include "engine/graphics/Shader.h"
#include "render/CustomLightDefaultTextureProvider.h"
#include "render/RenderLayers.h"
#include "render/RenderSupport.h"

using engine::RenderTexture, engine::Shader, engine::Texture;

namespace {

constexpr const char* kGenerating = "_KEYWORD_CUSTOM_GI_RUNTIME_OPTIMIZATIONAL_GENERATING_RENDERING";
constexpr const char* kFetch = "_KEYWORD_CUSTOM_GI_RUNTIME_OPTIMIZATIONAL_FETCH_RENDERING";

/// Both targets, or black and the keywords off.
void Publish(Handle<Texture> diffusion, Handle<Texture> reflection) {
    engine::ShaderState& globals = Shader::globals();
    const bool valid = diffusion && reflection;
    globals.DisableKeyword(kGenerating);
    globals.SetKeyword(kFetch, valid);
    const Handle<Texture> black = CustomLightDefaultTextureProvider::takeARGB32Black();
    globals.SetTexture("_CustomGIRuntimeScreenDiffusionTexture", valid ? diffusion : black);
    globals.SetTexture("_CustomGIRuntimeScreenReflectionTexture", valid ? reflection : black);
}

} // namespace

const SettingFields<CustomLightGIRuntimeOptimizationalProcessor>&
CustomLightGIRuntimeOptimizationalProcessor::settingFields() {
    using Self = CustomLightGIRuntimeOptimizationalProcessor;
    static const auto& kFields =
        *new SettingFields<Self>(SettingFields<Self>().with("m_optimizational_do", &Self::m_optimizational_do));
    return kFields;
}

void CustomLightGIRuntimeOptimizationalProcessor::setScreenImagesValid(bool valid) {
    if (valid && m_optimizational_do && isActiveAndEnabled())
        Publish(m_diffusion_texture, m_reflection_texture);
    else
        Publish({}, {});
}

void CustomLightGIRuntimeOptimizationalProcessor::OnDisable() {
    CustomLightPass::OnDisable();
    Publish({}, {});
}

void CustomLightGIRuntimeOptimizationalProcessor::OnDestroy() {
    Publish({}, {});
    m_diffusion_texture.Reset();
    m_reflection_texture.Reset();
}

void CustomLightGIRuntimeOptimizationalProcessor::DRMultipleUpdate(const DRRenderParams& params) {
    if (!m_optimizational_do) {
        if (peekCamera())
            peekCamera()->SetTargetBuffers({});
        m_diffusion_texture.Reset();
        m_reflection_texture.Reset();
        Publish({}, {});
        return;
    }
    // Full floats, whatever the scene's range: the main scene reads back what it would have worked out itself, to
    // the bit, so that its picture is the one it draws without this pass. Eight bits, or a half's eleven, round it
    // differently than the picture's own last rounding, and the edge smoothing's choices turn such a level into more.
    const engine::TextureFormat format = engine::TextureFormat::RGBAFloat;
    const int width = params.getViewWidth();
    const int height = params.getViewHeight();
    RenderSupport::EnsureTexture(
        m_diffusion_texture,
        {.width = width, .height = height, .depthBits = 24, .format = format, .filterMode = engine::FilterMode::Point});
    RenderSupport::EnsureTexture(
        m_reflection_texture,
        {.width = width, .height = height, .format = format, .filterMode = engine::FilterMode::Point});
}

void CustomLightGIRuntimeOptimizationalProcessor::DRMultipleRender(const DRRenderParams& params) {
    engine::Camera& camera = ViewCamera(params, {0, 0, 0, 0});
    // The see-through layer's materials write their lists, whose buffers only the main step sets up.
    camera.setCullingMask(camera.cullingMask() & ~RenderLayers::Mask(RenderLayers::kOrderIndependent));
    // Only opaque surfaces fetch what this pass writes; see-through ones would only cover them, and a glow such as the
    // light beam's would add its own colour.
    camera.setDrawsTransparent(false);
    // Nor do the surfaces that light themselves otherwise, such as the backdrop and the floor.
    camera.setDrawnKeyword(kFetch);
    camera.SetTargetBuffers(engine::RenderTarget({m_diffusion_texture, m_reflection_texture}, m_diffusion_texture));
    // A surface that reads the targets reads them only where it is the one that the main scene shows, which is where
    // it is drawn here too: what the rest of them holds is never read, so only the depth is cleared.
    camera.setClearFlags(engine::CameraClearFlags::Depth);
    camera.ResetReplacementShader();

    // A render that throws leaves neither keyword on and the main scene computing its bounced light itself.
    struct Restore {
        const CustomLightGIRuntimeOptimizationalProcessor& processor;
        bool made = false;
        ~Restore() {
            if (made)
                Publish(processor.m_diffusion_texture, processor.m_reflection_texture);
            else
                Publish({}, {});
        }
    } restore{*this};
    Shader::globals().DisableKeyword(kFetch);
    Shader::globals().EnableKeyword(kGenerating);
    camera.Render();
    restore.made = true;
}
