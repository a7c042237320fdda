@shader "Corvanta/Avatar/FaceOverlay"
// Eyebrows and the eyelid's crease. They come before the make-up in the head's slots, but lie over it.
@queue cutout+20
@depthWrite off
@blend srcAlpha oneMinusSrcAlpha zero one
@property _MainTex black
@property _NormalTex normal
@property _GlossMetalSpecMap black
#include "avatar/one_color.glsl"

@fragment
uniform sampler2D _NormalTex, _GlossMetalSpecMap;

const vec3 DULLEST_FINISH = vec3(0.3, 0.0, 0.2);

void main() {
  vec4 color = regionTexel(_MainTex) * PRODUCT_COLOR;
  Surface surface = beginMakeUp(color.rgb, color.a);
  surface.normal = mappedNormal(surface.normal, v_Tangent, texture(_NormalTex, regionUv()).rgb, 1.0);
  setFinish(surface, max(regionTexel(_GlossMetalSpecMap).rgb, DULLEST_FINISH));
  writeSurface(surface);
}
