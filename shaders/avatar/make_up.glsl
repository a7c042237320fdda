// A layer of colour on the head's own triangles, inside one region of its layout.
#include "avatar/skin_response.glsl"

@property _MorphLayerUVParams 0 0 1 1
@property _GlobalOpaque 1

#ifdef FRAGMENT
uniform vec4 _MorphLayerUVParams;
uniform float _GlobalOpaque;

vec2 regionUv() {
  return (v_Uv - _MorphLayerUVParams.xy) / _MorphLayerUVParams.zw;
}

// Triangles reach beyond their region, where a texture may repeat.
vec4 regionTexel(sampler2D map) {
  vec2 uv = regionUv();
  return texture(map, uv) * float(uv == clamp(uv, 0.0, 1.0));
}

// How much lighter or darker the skin is here than round about, where `_MainTex` is the skin.
float skinRelief() {
  float here = luminance(texture(_MainTex, v_Uv).rgb);
  return clamp(here / max(luminance(textureLod(_MainTex, v_Uv, 4.0).rgb), 0.01), 0.5, 1.5);
}

Surface beginMakeUp(vec3 color, float cover) {
  Surface surface = beginSkin(srgbToLinear(min(color, 1.0)), color);
  surface.alpha = clamp(cover * _GlobalOpaque, 0.0, 1.0);
  return surface;
}
#endif
