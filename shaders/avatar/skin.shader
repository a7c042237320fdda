@shader "Corvanta/Avatar/Skin"
@tag CustomRelpacementTagGPass Clip
@tag CustomRelpacementTagMirrorReflection Clip
@tag CustomRelpacementTagCastShadow Opaque
@tag CustomRelpacementTagReceiveShadow Opaque
@property _MainTex white
@property _NormalTex normal
@property _GlossMetalSpecAnisoMap grey
@property _MorphLayerTex black
@property _MorphLayerIntensity 1
@property _EmissionColor 0 0 0 0
@property _SubdermisMap white
@property _TranslucencyMap white
@property _EmissionMap white
@property _RimMap white
@property _HeightMap grey
@property _HeightIntensity 0
// Without it the four layer maps are taken to be the main texture, as they are on a head, and the skin is flat.
@keywords _KEYWORD_SKIN_LAYER_MAPS
#define SURFACE_SCATTERS
#include "avatar/skin_response.glsl"

@fragment
uniform sampler2D _NormalTex, _GlossMetalSpecAnisoMap, _MorphLayerTex;
uniform sampler2D _SubdermisMap, _TranslucencyMap, _EmissionMap, _RimMap, _HeightMap;
uniform float _MorphLayerIntensity;
uniform float _HeightIntensity;
uniform vec4 _EmissionColor;

#ifdef _KEYWORD_SKIN_LAYER_MAPS
#define LAYER(map) texture(map, uv).rgb

// The height map's full range shifts the texture by a hundredth of `_HeightIntensity`.
vec2 reliefUv() {
  vec3 view = viewDirection(v_Position);
  vec3 along = normalize(v_Tangent.xyz);
  vec2 slant = vec2(dot(view, along), dot(view, cross(normalize(v_Normal), along)) * v_Tangent.w);
  return v_Uv + slant * (0.01 * _HeightIntensity * (texture(_HeightMap, v_Uv).r - 0.5));
}
#else
#define LAYER(map) base.rgb

vec2 reliefUv() {
  return v_Uv;
}
#endif

void main() {
  vec2 uv = reliefUv();
  vec4 base = texture(_MainTex, uv);
  vec4 makeUp = texture(_MorphLayerTex, uv);
  vec3 color = mix(base.rgb, makeUp.rgb, makeUp.a * _MorphLayerIntensity);

  Surface surface = beginSkin(srgbToLinear(color), LAYER(_RimMap));
  surface.normal = mappedNormal(surface.normal, v_Tangent, texture(_NormalTex, uv).rgb, 1.0);
  surface.subdermis = 0.3 + 0.9 * LAYER(_SubdermisMap);
  surface.translucency = vec3(0.6, 0.2, 0.12) * LAYER(_TranslucencyMap);
  surface.emission = srgbToLinear(_EmissionColor.rgb * LAYER(_EmissionMap));
  setFinish(surface, texture(_GlossMetalSpecAnisoMap, uv).rgb);
  if (base.a < _Cutoff) discard;
  writeSurface(surface);
}
