@shader "HairSim/StrandTransmittanceOpticalDepth"
// The optical depth of the strands seen from the shadow light, in nine layers behind the first strand: layer k goes
// into channel k mod 3 of target k / 3. Each strand adds its cover times the density of its colour material.
@cull off
@depthTest always
@depthWrite off
@blend one one
@property _EffectiveTransmittanceMainTex white
@property _EffectiveTransmittanceMainColor 1 1 1 1
@property _EffectiveTransmittanceDensity 1
#include "hair_sim/strand_draw.glsl"
#include "hair_sim/strand_transmittance.glsl"

@vertex
void main() {
  gl_Position = clipPosition(meshVertex());
}

@fragment
uniform sampler2D _EffectiveTransmittanceMainTex;
uniform vec4 _EffectiveTransmittanceMainColor;
uniform float _EffectiveTransmittanceDensity;
layout(location = 0) out vec4 o_Layers0;
layout(location = 1) out vec4 o_Layers1;
layout(location = 2) out vec4 o_Layers2;

void main() {
  float amount = v_StrandCoverage * texture(_EffectiveTransmittanceMainTex, v_StrandUv).a *
                 _EffectiveTransmittanceMainColor.a * _EffectiveTransmittanceDensity;
  if (amount <= 0.0)
    discard;
  vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CustomEffectiveTransmittanceDepthMap, 0));
  LightDepth at;
  at.uv = uv;
  at.depth = gl_FragCoord.z;
  mat4 m = _CustomEffectiveTransmittanceDepthMapVP;
  at.metresPerDepth = 2.0 / max(length(vec3(m[0][2], m[1][2], m[2][2])), 1e-6);
  float front = texelFetch(_CustomEffectiveTransmittanceDepthMap, ivec2(gl_FragCoord.xy), 0).r;
  int layer = clamp(int(transmittanceLayer(at, front)), 0, TRANSMITTANCE_LAYERS - 1);
  vec4 one = vec4(0.0);
  one[layer % 3] = amount;
  o_Layers0 = layer < 3 ? one : vec4(0.0);
  o_Layers1 = layer >= 3 && layer < 6 ? one : vec4(0.0);
  o_Layers2 = layer >= 6 ? one : vec4(0.0);
}
