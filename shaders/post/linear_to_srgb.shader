@shader "vaneth/Global/PostProcessLinear2sRGB"
@cull off
@depthTest always
@depthWrite off
#include "include/fullscreen.glsl"
#include "lighting/color.glsl"

@fragment
uniform sampler2D _MainScene;

void main() {
  vec4 color = textureLod(_MainScene, v_Uv, 0.0);
  o_Color = vec4(linearToSrgb(color.rgb), color.a);
}
