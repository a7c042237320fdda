@shader "ZIZ/Overlay/Fade"
@queue overlay
@property _MainTex black
@property _AlphaFactor 0
@cull off
@depthTest always
@depthWrite off
@blend srcAlpha oneMinusSrcAlpha one oneMinusSrcAlpha
#include "include/fullscreen.glsl"

@fragment
uniform sampler2D _MainTex;
uniform float _AlphaFactor;

void main() {
  o_Color = vec4(textureLod(_MainTex, v_Uv, 0.0).rgb, _AlphaFactor);
}
