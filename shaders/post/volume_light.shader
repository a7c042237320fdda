@shader "vaneth/Global/PostProcessVL"
// Lays the screen pass's volume light over the scene with a screen blend, which cannot clip: the scene's colour c
// becomes c + haze (1 - c), in the blend, so that the pass need not read the picture that it draws into.
@cull off
@depthTest always
@depthWrite off
@blend oneMinusDstColor one zero one
#include "include/fullscreen.glsl"

@fragment
uniform sampler2D _CustomScreenVL;
uniform float _CustomScreenVLUsed;

void main() {
  o_Color = vec4(textureLod(_CustomScreenVL, v_Uv, 0.0).rgb * _CustomScreenVLUsed, 0.0);
}
