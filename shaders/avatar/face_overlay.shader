@shader "Corvanta/Avatar/FaceOverlay"
// Eyebrows and the eyelid's crease. They come before the make-up in the head's slots, but lie over it.
@queue cutout+20
@depthWrite off
@blend srcAlpha oneMinusSrcAlpha zero one
@property _MainTex black
@property _MainColor 1 1 1 1
#include "avatar/make_up.glsl"

@fragment
uniform vec4 _MainColor;

void main() {
  vec4 color = regionTexel(_MainTex) * _MainColor;
  Surface surface = beginMakeUp(color.rgb, color.a);
  setFinish(surface, vec3(0.3, 0.0, 0.2));
  writeSurface(surface);
}
