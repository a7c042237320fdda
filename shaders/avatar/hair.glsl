// Hair cards: bundles of fibres that run along the tangent, with a highlight off their surface and a coloured one from
// within. docs/avatar-look.md says what each parameter does.
#define SURFACE_AVATAR
#define SURFACE_ROUGH
#define SURFACE_TRANSPARENT
#define SURFACE_RESPONSE
#define SURFACE_SHADOW
#define SURFACE_FIELDS vec3 strand; float tilt; vec3 glint; vec3 glow; vec3 rim;
#include "avatar/surface.glsl"

@property _MainTex white
@property _MainColor 1 1 1 1
@property _AdjustAlbedoBlendColor 0 0 0 0.85
@property _AdjustAlbedoBlendValue1 0
@property _AdjustAlbedoBlendValue2 0
@property _AdjustAlbedoColorGradationBlack 0
@property _AdjustAlbedoColorGradationHalftone 0.5
@property _AdjustAlbedoColorGradationWhite 1
@property _FinishCorrectHSBLuminance 0
@property _SpecularColor 1 1 1 1
@property _SpecularIntensityMultiple 1
@property _AnisoColor 0.514 0.894 1 1
@property _AnisoColorSecondary 1 0.779 0.665 1
@property _EmissionColor 0 0 0 0
@property _ShadowColor 0.179 0.035 0.035 0.929
@property _SSSColor1 0.189 0.085 0.085 0.165
@property _SSSColor2 0 0 0 0
@property _SSSMultiplyColor1 0 0 0 0
@property _SSSMultiplyColor2 0 0 0 0
@property _RimColorBegin1 0 0.646 1 1
@property _RimColorEnd1 0.991 0.657 0.425 1
@property _SSSRimIntensity 1

#ifdef FRAGMENT
uniform vec4 _MainColor, _AdjustAlbedoBlendColor;
uniform float _AdjustAlbedoBlendValue1, _AdjustAlbedoBlendValue2;
uniform float _AdjustAlbedoColorGradationBlack, _AdjustAlbedoColorGradationHalftone, _AdjustAlbedoColorGradationWhite;
uniform float _FinishCorrectHSBLuminance, _SpecularIntensityMultiple, _SSSRimIntensity;
uniform vec4 _SpecularColor, _AnisoColor, _AnisoColorSecondary, _EmissionColor, _ShadowColor;
uniform vec4 _SSSColor1, _SSSColor2, _SSSMultiplyColor1, _SSSMultiplyColor2, _RimColorBegin1, _RimColorEnd1;

// The mean of a hair texture.
const float MEAN_STRAND = 0.68;

// A colour parameter whose alpha is its strength.
vec3 weighted(vec4 color) {
  return color.rgb * color.a;
}

// Stretches black to white over 0 to 1, and bends the halftone onto 0.5.
vec3 gradation(vec3 color) {
  float range = max(_AdjustAlbedoColorGradationWhite - _AdjustAlbedoColorGradationBlack, 0.01);
  vec3 level = clamp((color - _AdjustAlbedoColorGradationBlack) / range, 0.0, 1.0);
  float halftone = clamp(_AdjustAlbedoColorGradationHalftone, 0.01, 0.99);
  return level / mix(vec3(halftone / (1.0 - halftone)), vec3(1.0), level);
}

vec3 hairColor(vec3 texel) {
  vec3 strands = gradation(texel);
  float streak = mix(_AdjustAlbedoBlendValue1, _AdjustAlbedoBlendValue2, strands.g) * _AdjustAlbedoBlendColor.a;
  vec3 color = strands * mix(_MainColor.rgb, _AdjustAlbedoBlendColor.rgb, clamp(streak, 0.0, 1.0));
  // The brightest setting gives a preset's lower bound, which is negative, so a negative correction lightens.
  return mix(color, vec3(step(_FinishCorrectHSBLuminance, 0.0)), abs(_FinishCorrectHSBLuminance));
}

// A bell over the half vector's lean along the fibre.
float fibreLobe(float lean, float width) {
  float spread = 1.0 + lean * lean / (width * width);
  return 1.0 / (spread * spread);
}

Reflected surfaceResponse(Surface surface, IncidentLight light) {
  float cosine = dot(surface.normal, light.direction);
  vec3 lit = softCosine(vec3(cosine), vec3(0.7));
  vec3 halfway = light.direction + surface.view;
  halfway *= inversesqrt(max(dot(halfway, halfway), 1e-6));
  float lean = dot(surface.strand, halfway) + surface.tilt;
  float width = 0.08 + 0.2 * light.size;
  vec3 specular = surface.glint * fibreLobe(lean - 0.06, width) + surface.glow * fibreLobe(lean + 0.12, 2.2 * width);

  // What passes through the hair: towards the eye from behind, and round to the side that faces away.
  float behind = max(-dot(surface.view, light.direction), 0.0) * grazing(surface);
  vec2 passing = vec2(behind * behind, 0.25 * (1.0 - abs(cosine)));
  vec3 tinted = weighted(_SSSMultiplyColor1) * passing.x + weighted(_SSSMultiplyColor2) * passing.y;
  vec3 own = weighted(_SSSColor1) * passing.x + weighted(_SSSColor2) * passing.y;
  return Reflected(lit + tinted, (specular + surface.rim) * lit + own);
}

vec3 surfaceShadow(Surface surface, float visibility) {
  return mix(weighted(_ShadowColor), vec3(1.0), visibility);
}

Surface hairSurface() {
  vec4 texel = texture(_MainTex, v_Uv);
  vec3 color = hairColor(texel.rgb);
  Surface surface = beginSurface();
  surface.albedo = srgbToLinear(color);
  surface.alpha = texel.a * _MainColor.a;
  surface.roughness = 0.8;
  surface.f0 = vec3(0.005);
  surface.emission = srgbToLinear(weighted(_EmissionColor));

  // Lighter strands lie on top: they shine more, and each at an angle of its own.
  float prominence = texel.g / MEAN_STRAND;
  surface.occlusion = min(prominence, 1.0);
  // Between vertices that are combed opposite ways the tangent shrinks and has no direction, so the shine fades there.
  float combed = max(dot(v_Tangent.xyz, v_Tangent.xyz), 1e-12);
  surface.strand = v_Tangent.xyz * inversesqrt(combed);
  surface.tilt = 0.35 * (prominence - 1.0);
  vec3 shine = weighted(_SpecularColor) * (_SpecularIntensityMultiple * smoothstep(0.1, 0.6, combed) * prominence * prominence * prominence);
  surface.glint = 0.055 * shine * mix(vec3(1.0), _AnisoColor.rgb, 0.25) * _AnisoColor.a;
  surface.glow = 0.3 * shine * color * weighted(_AnisoColorSecondary);
  float edge = grazing(surface);
  surface.rim = mix(weighted(_RimColorBegin1), weighted(_RimColorEnd1), edge) * color * (0.3 * _SSSRimIntensity * pow5(edge));
  return surface;
}
#endif
