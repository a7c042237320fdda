@shader "Corvanta/Studio/FloorShade"
// How much light each point of the floor keeps. The shadow map says where the things above it are: what hides the
// light casts a shadow that fades with its distance, and what is near darkens the floor from whatever side.
@cull off
@depthTest always
@depthWrite off
#include "include/fullscreen.glsl"

@fragment
uniform sampler2D _CustomShadowMap0;
uniform mat4 _CustomShadowMapVP0;
uniform float _HalfSize;
// The strengths of the cast shadow and of the contact shadow, and the distances in metres at which they end.
uniform vec4 _Shade;

const int TAPS = 48;
// Turns by the golden angle, which spreads any number of taps evenly.
const mat2 TURN = mat2(-0.737369, 0.675490, -0.675490, -0.737369);

void main() {
  vec2 onFloor = v_Uv * 2.0 - 1.0;
  vec3 inMap = (_CustomShadowMapVP0 * vec4(onFloor.x * _HalfSize, 0.0, onFloor.y * _HalfSize, 1.0)).xyz * 0.5 + 0.5;
  mat4 rows = transpose(_CustomShadowMapVP0);
  vec2 perMetre = 0.5 * vec2(length(rows[0].xyz), length(rows[2].xyz));

  vec2 direction = vec2(1.0, 0.0);
  vec2 hidden = vec2(0.0);
  for (int i = 0; i < TAPS; ++i) {
    float aside = 0.5 * _Shade.w * (float(i) + 0.5) / float(TAPS);
    vec2 uv = inMap.xy + direction * (aside * perMetre.x);
    float stored = textureLod(_CustomShadowMap0, uv, 0.0).r;
    float ahead = (inMap.z - stored) / perMetre.y;
    vec2 nearness = max(1.0 - vec2(ahead, length(vec2(aside, ahead))) / _Shade.zw, 0.0);
    hidden += stored < 1.0 ? nearness * vec2(ahead > 0.0 ? nearness.x : 0.0, 1.0) : vec2(0.0);
    direction = TURN * direction;
  }
  vec2 kept = 1.0 - _Shade.xy * hidden / float(TAPS);
  o_Color = vec4(mix(max(kept.x, 0.0) * max(kept.y, 0.0), 1.0, smoothstep(0.7, 1.0, length(onFloor))));
}
