@shader "Corvanta/Avatar/Cloth"
// Garments are single sheets, so both sides are drawn.
@queue opaque-10
@tag CustomRelpacementTagGPass Clip
@tag CustomRelpacementTagCastShadow Clip
@tag CustomRelpacementTagReceiveShadow Twice
@cull off
@property _MainTex white
@property _MainColor 1 1 1 1
@property _NormalTex normal
@property _Gloss 0.2
#define SURFACE_AVATAR
#define SURFACE_ROUGH
#define SURFACE_RESPONSE
#define SURFACE_FIELDS vec3 sheen;
#include "avatar/surface.glsl"

@fragment
uniform sampler2D _NormalTex;
uniform vec4 _MainColor;
uniform float _Gloss;

// The share of the light that finds the inside of a garment.
const float LINING_LIGHT = 0.4;

Reflected surfaceResponse(Surface surface, IncidentLight light) {
  vec3 diffuse = softCosine(vec3(dot(surface.normal, light.direction)), vec3(0.15 + 0.5 * light.size));
  return Reflected(diffuse, standardResponse(surface, light).specular + surface.sheen * diffuse);
}

void main() {
  vec4 base = texture(_MainTex, v_Uv);
  vec3 color = base.rgb * _MainColor.rgb;
  Surface surface = beginSurface();
  surface.albedo = srgbToLinear(color) * (gl_FrontFacing ? 1.0 : LINING_LIGHT);
  surface.normal = mappedNormal(surface.normal, v_Tangent, texture(_NormalTex, v_Uv).rgb, 1.0);
  // The duller a fabric, the more of its shine comes from loose fibres, seen edge-on, and the less from its face.
  setFinish(surface, vec3(_Gloss, 0.0, min(0.1 + _Gloss, 0.5)));
  float edge = grazing(surface);
  surface.sheen = color * (0.3 * surface.roughness * edge * edge * edge);
  if (base.a < _Cutoff) discard;
  writeSurface(surface);
}
