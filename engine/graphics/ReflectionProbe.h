#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class Texture;

/// Holds a picture of the surroundings, made beforehand, for shaders to reflect.
class ReflectionProbe : public Component {
public:
    Handle<Texture> texture() const { return m_texture; }
    void setTexture(Handle<Texture> texture) { m_texture = texture; }
    float intensity() const { return m_intensity; }
    void setIntensity(float intensity) { m_intensity = intensity; }
    /// Above 0 for a texture whose alpha is a shared multiplier (RGBM): what an alpha of 1 stands for.
    void setRgbmRange(float range) { m_rgbmRange = range; }

    /// A texel t stands for the light x * pow(mix(1, t.a, w), y) * t.rgb.
    Vec4 textureHDRDecodeValues() const {
        return m_rgbmRange > 0 ? Vec4(m_intensity * m_rgbmRange, 1, 0, 1) : Vec4(m_intensity, 1, 0, 0);
    }

private:
    Handle<Texture> m_texture;
    float m_intensity = 1;
    float m_rgbmRange = 0;
};

} // namespace engine
