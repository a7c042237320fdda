/*
 * Draws the view once more with a replacement shader into two to four screen-sized targets and
 * hands them, with the camera's size, clip planes and projection, to the other shaders as globals.
 * DRMultipleUpdate creates or frees the targets, and DRMultipleRender binds them, publishes them
 * and draws, so the update has to come first. The two options decide which of the extra targets
 * exist, and Publish switches a keyword along with each.
 */
#include "render/CustomLightGPassGenerator.h"

#include "engine/graphics/GraphicsDevice.h"
#include "engine/graphics/Shader.h"
#include "render/CustomLightDefaultTextureProvider.h"
#include "render/RenderSupport.h"

using engine::RenderTexture, engine::Texture, engine::TextureFormat;

const SettingFields<CustomLightGPassGenerator>& CustomLightGPassGenerator::settingFields() {
    using Self = CustomLightGPassGenerator;
    // Allocated once and never freed, so the returned reference stays valid even while other
    // statics are destroyed at exit.
    static const auto& kFields = *new SettingFields<Self>(SettingFields<Self>()
                                                              .with("m_make_position", &Self::m_make_position)
                                                              .with("m_make_AO_layer", &Self::m_make_AO_layer));
    return kFields;
}

void CustomLightGPassGenerator::DRMultipleUpdate(const DRRenderParams& params) {
    // An option that is off frees its texture here, which is why DRMultipleRender can test the
    // position texture itself instead of the option.
    const auto keep = [&](Owned<RenderTexture>& texture, bool wanted, TextureFormat format, int depthBits) {
        if (wanted)
            RenderSupport::EnsureTexture(
                texture, {params.getViewWidth(), params.getViewHeight(), depthBits, format, engine::FilterMode::Point});
        else
            texture.Reset();
    };
    // The one target with depth bits: DRMultipleRender uses it as the depth buffer for all the
    // colours too.
    keep(m_depth_texture, true, TextureFormat::RFloat, 24);
    keep(m_normal_texture, true, TextureFormat::ARGB32, 0);
    keep(m_position_texture, m_make_position, TextureFormat::RGBAFloat, 0);
    keep(m_AO_layer_texture, m_make_AO_layer, TextureFormat::RFloat, 0);
}

void CustomLightGPassGenerator::DRMultipleRender(const DRRenderParams& params) {
    engine::RenderTarget target({m_depth_texture, m_normal_texture}, m_depth_texture);
    // Slots 0 and 1 are taken above. The AO layer goes to slot 3 when positions are drawn and to
    // slot 2 when they are not; with its option off, an empty handle is stored there.
    std::size_t next = 2;
    if (m_position_texture)
        target.colors[next++] = m_position_texture;
    target.colors[next] = m_AO_layer_texture;

    engine::Camera& camera = ViewCamera(params, {1, 1, 1, 0});
    camera.SetTargetBuffers(target);
    camera.SetReplacementShader(engine::Shader::Find("vaneth/Global/GPassGenerator"), "CustomRelpacementTagGPass");
    // Has to follow ViewCamera, because it reads this view's size, planes and projection back from
    // the camera.
    Publish(camera);
    camera.Render();
}

void CustomLightGPassGenerator::Publish(const engine::Camera& camera) const {
    using namespace CustomLightDefaultTextureProvider;
    engine::ShaderState& globals = engine::Shader::globals();
    globals.SetFloat("_CustomGPassWidth", static_cast<float>(camera.pixelWidth()));
    globals.SetFloat("_CustomGPassHeight", static_cast<float>(camera.pixelHeight()));
    globals.SetTexture("_CustomGPassScreenDepth", m_depth_texture);
    globals.SetTexture("_CustomGPassScreenNormal", m_normal_texture);

    // A near plane of 0 is published as 0.001; the projection matrices below keep the camera's own
    // value. With near 0 and far 50, the last three projection parameters are 0.001, 50 and 0.02,
    // so far must not be 0.
    const float near = std::max(camera.nearClipPlane(), 0.001f);
    const float far = camera.farClipPlane();
    globals.SetVector("_CustomGPassZBufferParams", RenderSupport::ZBufferParams(near, far));
    globals.SetVector("_CustomGPassProjectionParams",
                      {engine::GraphicsDevice::kUvStartsAtTop ? -1 : 1, near, far, 1 / far});
    globals.SetMatrix("_CustomGPassP", camera.projectionMatrix());
    globals.SetMatrix("_CustomGPassInverseP", glm::inverse(camera.projectionMatrix()));

    // Keyword and texture change together. With the option off, a default texture takes the place
    // of the one that DRMultipleUpdate freed.
    globals.SetKeyword("_KEYWORD_CUSTOM_GPASS_POSITION", m_make_position);
    globals.SetTexture("_CustomGPassScreenPosition",
                       m_make_position ? Handle<Texture>(m_position_texture) : takeRGBAFloatZero());
    globals.SetKeyword("_KEYWORD_CUSTOM_GPASS_AOLAYER", m_make_AO_layer);
    globals.SetTexture("_CustomGPassScreenAOLayer",
                       m_make_AO_layer ? Handle<Texture>(m_AO_layer_texture) : takeRIntBlack());
}
