#include "tessil/api/wardrobe.h"
#include "tessil/core/Object.h"
#include "tessil/gl/Pass.h"
#include "tessil/skin/Document.h"
#include "tessil/texture/TextureFamily.h"
#include "tessil/wardrobe/SkinMaskGenerator.h"

namespace tessil {
namespace {

gl::Pass g_cut(R"(
    layout(binding = 0) uniform sampler2D colour;
    layout(binding = 1) uniform sampler2D visibility;
    void main() {
        result = texture(colour, uv);
        result.a *= smoothstep(0.4, 0.6, texture(visibility, uv).r);
    })");

gl::Pass g_combine(R"(
    layout(binding = 0) uniform sampler2D colour;
    layout(binding = 1) uniform sampler2D alpha;
    void main() { result = vec4(texture(colour, uv).rgb, texture(alpha, uv).a); })");

/// The body's own alpha is no mask: the skin editor gives it that of the mask shown while it draws, which the garments
/// worn since may no longer call for.
gl::Pass g_opaque(R"(
    layout(binding = 0) uniform sampler2D colour;
    void main() { result = vec4(texture(colour, uv).rgb, 1.0); })");

/// With a blend that multiplies, this thins the target's alpha and leaves its colour.
gl::Pass g_alphaFactor(R"(
    layout(binding = 0) uniform sampler2D mask;
    void main() { result = vec4(1.0, 1.0, 1.0, texture(mask, uv).r); })");

GLuint MaskTarget(TessilHandle suit, uint32_t key) {
    const Ptr<TextureFamily>& masks = Cast<ClothesSuit>(suit).masks;
    if (!masks)
        throw std::logic_error("the suit has no mask to draw into");
    return masks->At(key).texHandle;
}

} // namespace
} // namespace tessil

using namespace tessil;

TessilHandle AModules_ClothesSuitInstance_New() {
    return Guard([] { return New<ClothesSuit>().Detach(); });
}

TessilHandle AModules_ClothesSuitInstance_GetTextureFamily(TessilHandle suit) {
    return Guard([&] {
        Ptr<TextureFamily>& masks = Cast<ClothesSuit>(suit).masks;
        if (!masks)
            masks = New<TextureFamily>();
        return Ptr(masks).Detach();
    });
}

bool AModules_ClothesSuitInstance_UpdateBodyMaskTexture(TessilHandle suit, uint32_t key, uint32_t colorTexture,
                                                        const TessilHandle* masks, uint32_t maskCount) {
    return Guard([&] {
        const GLuint target = MaskTarget(suit, key);
        g_opaque.Draw(target, {colorTexture});
        TextureFamily uploaded;
        for (const TessilHandle mask : std::span(masks, maskCount)) {
            g_alphaFactor.Draw(target, {uploaded.Load(0, Cast<TextureEntity>(mask), true).texHandle}, [] {
                glEnable(GL_BLEND);
                glBlendEquation(GL_FUNC_ADD);
                glBlendFunc(GL_DST_COLOR, GL_ZERO);
            });
        }
        return true;
    });
}

bool AModules_ClothesSuitInstance_UpdateMaskTextureWithColorAndAlpha(TessilHandle suit, uint32_t key,
                                                                     uint32_t colorTexture, uint32_t alphaTexture) {
    return Guard([&] {
        const GLuint target = MaskTarget(suit, key);
        if (alphaTexture != 0)
            g_combine.Draw(target, {colorTexture, alphaTexture});
        else
            g_opaque.Draw(target, {colorTexture});
        return true;
    });
}

bool AModules_ClothesSuitInstance_UpdateClothesMaskTexture(TessilHandle suit, uint32_t key, uint32_t targetLayer,
                                                           uint32_t targetTexture, const uint32_t* upperLayers,
                                                           uint32_t layerCount, const char* keptIn) {
    return Guard([&] {
        const gl::OwnedTexture visibility(
            LayerVisibility(targetLayer, {upperLayers, layerCount}, keptIn ? keptIn : ""));
        g_cut.Draw(MaskTarget(suit, key), {targetTexture, visibility.name()});
        return true;
    });
}
