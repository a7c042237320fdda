@shader "vaneth/Global/PostProcessVL"
// Lays the screen pass's volume light over the scene with a screen blend, which cannot clip.
@cull off
@depthTest always
@depthWrite off
#include "include/fullscreen.glsl"

@fragment
uniform sampler2D _MainScene;
uniform sampler2D _CustomScreenVL;
uniform float _CustomScreenVLUsed;

void main() {
  vec4 color = textureLod(_MainScene, v_Uv, 0.0);
  vec3 haze = textureLod(_CustomScreenVL, v_Uv, 0.0).rgb * _CustomScreenVLUsed;
  o_Color = vec4(color.rgb + haze * max(1.0 - color.rgb, 0.0), color.a);
}
