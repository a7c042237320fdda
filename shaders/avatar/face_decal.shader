@shader "Corvanta/Avatar/FaceDecal"
// One colour through a mask: lipstick, foundation, eyeliner, blush and contouring.
@queue cutout+10
@depthWrite off
@blend srcAlpha oneMinusSrcAlpha zero one
@property _DecalAlphaMap black
@property _Gloss 0.4
@property _SkinDetail 0.6
@property _MainTex white
@property _NormalTex normal
@property _GlossMetalSpecAnisoMap grey
#include "avatar/one_color.glsl"

@fragment
uniform sampler2D _DecalAlphaMap, _NormalTex, _GlossMetalSpecAnisoMap;
uniform float _Gloss;
uniform float _SkinDetail;

void main() {
  vec3 color = PRODUCT_COLOR.rgb * mix(1.0, skinRelief(), _SkinDetail);
  Surface surface = beginMakeUp(color, regionTexel(_DecalAlphaMap).a * PRODUCT_COLOR.a);
  surface.normal = mappedNormal(surface.normal, v_Tangent, texture(_NormalTex, v_Uv).rgb, 1.0);
  setFinish(surface, vec3(_Gloss, 0.0, texture(_GlossMetalSpecAnisoMap, v_Uv).b));
  writeSurface(surface);
}
