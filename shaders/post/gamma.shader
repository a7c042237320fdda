@shader "ZIZ/PostProcess/Gamma"
// Levels: out = clamp((in - min) / (max - min), 0, 1) ^ (1 / gamma). Alpha is kept.
@cull off
@depthTest always
@depthWrite off
#include "include/fullscreen.glsl"

@fragment
uniform sampler2D _MainTex;
uniform vec4 _MinMaxGamma;

void main() {
  vec4 color = texelFetch(_MainTex, ivec2(v_Uv * vec2(textureSize(_MainTex, 0))), 0);
  vec3 stretched = clamp((color.rgb - _MinMaxGamma.x) / max(_MinMaxGamma.y - _MinMaxGamma.x, 1e-5), 1e-30, 1.0);
  o_Color = vec4(pow(stretched, vec3(1.0 / max(_MinMaxGamma.z, 1e-3))), color.a);
}
