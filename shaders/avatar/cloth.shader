@shader "Corvanta/Avatar/Cloth"
// Garments are single sheets, so both sides are drawn: the outside first, which then hides most of the lining and
// of the skin before they are shaded.
@queue opaque-10
@tag CustomRelpacementTagGPass Clip
@tag CustomRelpacementTagMirrorReflection Clip
@tag CustomRelpacementTagCastShadow Clip
@tag CustomRelpacementTagReceiveShadow Opaque
@property _MainTex white
@property _MainColor 1 1 1 1
@property _NormalTex normal
@property _Gloss 0.2
#define SURFACE_AVATAR
#define SURFACE_ROUGH
#ifdef PASS_Outside
#define SURFACE_RESPONSE
#define SURFACE_FIELDS vec3 sheen;
#endif
#include "avatar/surface.glsl"

@fragment
uniform vec4 _MainColor;

@pass Outside
@fragment
uniform sampler2D _NormalTex;
uniform float _Gloss;

// Most of a garment is seen at a slant, where the usual mip level would smear its pattern.
const float SHARPEN = -1.0;

Reflected surfaceResponse(Surface surface, IncidentLight light) {
  vec3 diffuse = softCosine(vec3(dot(surface.normal, light.direction)), vec3(0.15 + 0.5 * light.size));
  return Reflected(diffuse, standardResponse(surface, light).specular + surface.sheen * diffuse);
}

void main() {
  vec4 base = texture(_MainTex, v_Uv, SHARPEN);
  vec3 color = base.rgb * _MainColor.rgb;
  Surface surface = beginSurface();
  surface.albedo = srgbToLinear(color);
  surface.normal = mappedNormal(surface.normal, v_Tangent, texture(_NormalTex, v_Uv).rgb, 1.0);
  // The duller a fabric, the more of its shine comes from loose fibres, seen edge-on, and the less from its face.
  setFinish(surface, vec3(_Gloss, 0.0, min(0.1 + _Gloss, 0.5)));
  float edge = grazing(surface);
  surface.sheen = color * (0.3 * surface.roughness * edge * edge * edge);
  if (base.a < _Cutoff) discard;
  writeSurface(surface);
}

@pass Lining
@cull front
@fragment
// No light finds the inside of a garment directly, and only this share of the surroundings does.
const float OPENNESS = 0.8;

void main() {
  vec4 base = texture(_MainTex, v_Uv);
  if (base.a < _Cutoff) discard;
  float level = OPENNESS * _CustomGlobalLightIntensity * _CustomGlobalAvatarLightIntensity;
  o_Color = vec4(encodeSceneColor(srgbToLinear(base.rgb * _MainColor.rgb) * v_Ambient * level), 1.0);
}
