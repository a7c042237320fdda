/*
 * Keeps one shared set of small single-colour textures and two rect-light tables, and makes each
 * when it is first asked for. The take functions differ in the slot they name and the maker they
 * pass, while Take does the looking up, making and checking for them. Textures of equal content
 * still have separate slots.
 */
#include "render/CustomLightDefaultTextureProvider.h"

#include "engine/graphics/Texture.h"
#include "render/CustomLightRectLTCData.h"
#include "render/RenderSupport.h"

using engine::Texture2D, engine::Texture3D;

namespace CustomLightDefaultTextureProvider {
namespace {

constexpr int kSize = 4;

struct Textures {
    Handle<Texture2D> m_ARGB32Black, m_ARGB32White, m_ARGB32Red, m_RGBAFloatZero, m_RFloatZero, m_RFloatOne,
        m_RIntBlack;
    Handle<Texture3D> m_3DRGBAFloatZero;
    Handle<Texture2D> m_RGBAFloatLTCMat, m_RGBAFloatLTCAmp;
};

// The member pointer picks the slot in the shared Textures, and the reference to that slot lets
// the new handle be stored there. The maker runs only while the slot is empty. A texture that
// could not be created is reported but still kept and returned, so callers get a handle in that
// case too.
template <class T, class Make>
Handle<T> Take(Handle<T> Textures::*field, Make make) {
    Handle<T>& texture = Global<Textures>().*field;
    if (!texture) {
        texture = make();
        if (!texture->IsCreated())
            RenderSupport::ShowMemoryError();
    }
    return texture;
}

template <class T>
void Fill(T& texture, const Color& color) {
    // One colour for each texel, layers included: a 4 x 4 x 1 texture takes 16.
    const int count = texture.width() * texture.height() * texture.volumeDepth();
    texture.SetPixels(std::vector<Color>(count, color));
}

Handle<Texture2D> TakePlain(Handle<Texture2D> Textures::*field, const Color& color) {
    // Take runs the lambda before it returns, so the captured reference to the colour still holds.
    return Take(field, [&] {
        const auto texture = engine::Create<Texture2D>(kSize, kSize);
        Fill(*texture, color);
        return texture;
    });
}

} // namespace

Handle<Texture2D> takeARGB32Black() {
    return TakePlain(&Textures::m_ARGB32Black, Color(0));
}

Handle<Texture2D> takeRGBAFloatZero() {
    return TakePlain(&Textures::m_RGBAFloatZero, Color(0));
}

Handle<Texture2D> takeRFloatZero() {
    return TakePlain(&Textures::m_RFloatZero, Color(0));
}

Handle<Texture2D> takeRIntBlack() {
    return TakePlain(&Textures::m_RIntBlack, Color(0));
}

Handle<Texture3D> take3DRGBAFloatZero() {
    return Take(&Textures::m_3DRGBAFloatZero, [] {
        const auto texture = engine::Create<Texture3D>(kSize, kSize, 1);
        Fill(*texture, Color(0));
        return texture;
    });
}

Handle<Texture2D> takeARGB32White() {
    return TakePlain(&Textures::m_ARGB32White, Color(1));
}

Handle<Texture2D> takeARGB32Red() {
    return TakePlain(&Textures::m_ARGB32Red, {1, 0, 0, 1});
}

Handle<Texture2D> takeRFloatOne() {
    return TakePlain(&Textures::m_RFloatOne, {1, 0, 0, 0});
}

Handle<Texture2D> takeRGBAFloatLTCMat() {
    return Take(&Textures::m_RGBAFloatLTCMat, CustomLightRectLTCData::createLTCMapTexture);
}

Handle<Texture2D> takeRGBAFloatLTCAmp() {
    return Take(&Textures::m_RGBAFloatLTCAmp, CustomLightRectLTCData::createLTCAmpTexture);
}

void setColor(Texture2D& texture, const Color& color) {
    Fill(texture, color);
}

void setColor(Texture3D& texture, const Color& color) {
    Fill(texture, color);
}

} // namespace CustomLightDefaultTextureProvider
