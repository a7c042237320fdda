@shader "vaneth/Global/PostProcessHP"
// Sharpens: adds half of what a pixel differs from the mean of its four neighbours.
@cull off
@depthTest always
@depthWrite off
#include "include/fullscreen.glsl"

@fragment
uniform sampler2D _SourceTexture;
uniform vec4 _SourceTextureSize;

vec4 neighbour(float x, float y) {
  return textureLod(_SourceTexture, v_Uv + vec2(x, y) * _SourceTextureSize.zw, 0.0);
}

void main() {
  vec4 centre = neighbour(0.0, 0.0);
  vec4 mean = 0.25 * (neighbour(-1.0, 0.0) + neighbour(1.0, 0.0) + neighbour(0.0, -1.0) + neighbour(0.0, 1.0));
  o_Color = vec4(max(centre.rgb + 0.5 * (centre.rgb - mean.rgb), 0.0), centre.a);
}
