@shader "ZIZ/Overlay/FadeWave"
// Ripples spread from the centre of the captured frame, which darkens as they grow.
@queue overlay
@property _BackgroundTex black
@property _Distortion 0
@cull off
@depthTest always
@depthWrite off
#include "include/fullscreen.glsl"

@fragment
uniform sampler2D _BackgroundTex;
uniform float _Distortion;

void main() {
  vec2 fromCentre = v_Uv - 0.5;
  float ripple = sin(50.0 * length(fromCentre * u_TargetSize.xy) * u_TargetSize.w - 20.0 * _Distortion);
  vec3 color = textureLod(_BackgroundTex, v_Uv + fromCentre * (0.15 * _Distortion * ripple), 0.0).rgb;
  o_Color = vec4(color * (1.0 - _Distortion * _Distortion), 1.0);
}
