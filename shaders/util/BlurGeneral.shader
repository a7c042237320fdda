@shader "vaneth/Global/ShaderCustomBlurGeneral"
// Pass 0 copies; pass 1 blurs along one step (texture coordinates per texel) with nine binomial weights.
@cull off
@depthTest always
@depthWrite off
#include "include/fullscreen.glsl"

@fragment
uniform sampler2D _MainTex;
uniform float _BlurStepX, _BlurStepY;

@pass Copy
@fragment
void main() {
  o_Color = textureLod(_MainTex, v_Uv, 0.0);
}

@pass Step
@fragment
void main() {
  // 1 8 28 56 70 56 28 8 1 over 256, two texels at a time through the bilinear filter.
  vec2 step = vec2(_BlurStepX, _BlurStepY);
  const float weights[3] = float[3](0.2734375, 0.328125, 0.03515625);
  const float offsets[3] = float[3](0.0, 1.3333333, 3.1111111);
  vec4 sum = weights[0] * textureLod(_MainTex, v_Uv, 0.0);
  for (int i = 1; i < 3; ++i) {
    sum += weights[i] * (textureLod(_MainTex, v_Uv + offsets[i] * step, 0.0) +
                         textureLod(_MainTex, v_Uv - offsets[i] * step, 0.0));
  }
  o_Color = sum;
}
