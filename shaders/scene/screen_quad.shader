@shader "Util/SimpleScreenQuad"
// A tinted picture on a quad that is given in clip space.
@queue background
@property _MainTex white
@property _Color 1 1 1 1
@cull off
@depthTest always
@depthWrite off
#include "include/fullscreen.glsl"

@fragment
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 screenOffset;

void main() {
  o_Color = textureLod(_MainTex, v_Uv - screenOffset.xy, 0.0) * _Color;
}
