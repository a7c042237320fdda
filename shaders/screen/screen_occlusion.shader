@shader "vaneth/Global/ScreenAOGenerator"
// Ambient occlusion of the view in red, with the distance that it belongs to packed in green and blue. Pass 0 gathers
// it from the G pass at any size, pass 1 brings it to the view's size, pass 2 blurs it along one axis without mixing
// surfaces at different depths.
@cull off
@depthTest always
@depthWrite off
#include "include/fullscreen.glsl"
#include "screen/g_pass_inputs.glsl"

@pass Occlusion
@fragment
uniform vec4 _AOProjInfo;
uniform mat4 _CustomGPassP;
uniform float _AORadiusShadow, _AONormalBiasShadow, _AOIntensityShadow, _AOPowerShadow;
uniform float _AORadius1, _AONormalBias1, _AOIntensity1, _AOPower1;
uniform float _AORadius2, _AONormalBias2, _AOIntensity2, _AOPower2;
// A 4 x 4 tile of directions that turns the spiral of samples from pixel to pixel; the blur evens it out.
uniform sampler2D _AONoise;

const int SAMPLES = 10;
const float GOLDEN_ANGLE = 2.39996323;

// The share of the surroundings that one set lets through: an estimate of the solid angle that the geometry within
// `radius` takes up above the surface, which falls to nothing at the radius.
float setVisibility(vec3 position, vec3 normal, vec2 uv, mat2 turn, float radius, float bias, float intensity,
                    float power) {
  if (radius <= 0.0 || intensity <= 0.0) return 1.0;
  vec2 reach = radius * 0.5 * vec2(_CustomGPassP[0][0], _CustomGPassP[1][1]) / -position.z;
  float radius2 = radius * radius;
  vec2 size = vec2(textureSize(_CustomGPassScreenDepth, 0));
  float sum = 0.0;
  for (int i = 0; i < SAMPLES; ++i) {
    float along = (float(i) + 0.5) / float(SAMPLES);
    float angle = float(i) * GOLDEN_ANGLE;
    // At a texel's centre, where its depth belongs: elsewhere a slanted surface would seem to stand off itself.
    vec2 at = (floor((uv + turn * vec2(cos(angle), sin(angle)) * reach * along) * size) + 0.5) / size;
    // Beyond the view's edge the clamped depth belongs to another place.
    if (at != clamp(at, 0.0, 1.0)) continue;
    vec3 toward = viewPositionAt(at, _AOProjInfo) - position;
    float distance2 = dot(toward, toward);
    float falloff = max(radius2 - distance2, 0.0);
    sum += falloff * falloff * falloff * max((dot(toward, normal) - bias) / (distance2 + 0.01 * radius2), 0.0);
  }
  float open = max(1.0 - sum * intensity * 5.0 / (float(SAMPLES) * radius2 * radius2 * radius2), 0.0);
  return pow(open, power);
}

void main() {
  // The image was cleared to what a pixel with nothing drawn holds: no occlusion, at the far plane.
  if (nothingDrawnAt(v_Uv)) discard;
  vec3 position = viewPositionAt(v_Uv, _AOProjInfo);
  vec3 normal = viewNormalAt(v_Uv);
  vec2 direction = texelFetch(_AONoise, ivec2(gl_FragCoord.xy) & 3, 0).xy * 2.0 - 1.0;
  mat2 turn = mat2(direction.x, direction.y, -direction.y, direction.x);
  float open = setVisibility(position, normal, v_Uv, turn, _AORadiusShadow, _AONormalBiasShadow, _AOIntensityShadow,
                             _AOPowerShadow) *
               setVisibility(position, normal, v_Uv, turn, _AORadius1, _AONormalBias1, _AOIntensity1, _AOPower1) *
               setVisibility(position, normal, v_Uv, turn, _AORadius2, _AONormalBias2, _AOIntensity2, _AOPower2);
  o_Color = vec4(1.0 - open, packDepth(-position.z), 1.0);
}

@pass Resolve
@fragment
uniform sampler2D _AOBlitSource;
uniform vec4 _AOBlitSource_TexelSize;

// Of the four nearest texels of the smaller image, those at this pixel's depth count.
void main() {
  float depth = eyeDepth(windowDepthAt(v_Uv));
  vec2 texel = v_Uv * _AOBlitSource_TexelSize.zw - 0.5;
  vec2 corner = floor(texel);
  vec2 share = texel - corner;
  float occlusion = 0.0;
  float total = 0.0;
  for (int i = 0; i < 4; ++i) {
    vec2 step = vec2(i & 1, i >> 1);
    ivec2 at = clamp(ivec2(corner + step), ivec2(0), ivec2(_AOBlitSource_TexelSize.zw) - 1);
    vec4 stored = texelFetch(_AOBlitSource, at, 0);
    vec2 bilinear = mix(1.0 - share, share, step);
    float weight = bilinear.x * bilinear.y / (0.001 + abs(unpackDepth(stored.gb) - depth) / depth) + 1e-5;
    occlusion += stored.r * weight;
    total += weight;
  }
  o_Color = vec4(occlusion / total, packDepth(depth), 1.0);
}

@pass Blur
@fragment
uniform sampler2D _AOBlurSource;
uniform float _AOBlurStepX, _AOBlurStepY;

void main() {
  vec4 centre = textureLod(_AOBlurSource, v_Uv, 0.0);
  float depth = unpackDepth(centre.gb);
  vec2 step = vec2(_AOBlurStepX, _AOBlurStepY);
  float occlusion = 0.0;
  float total = 0.0;
  ivec2 size = textureSize(_AOBlurSource, 0);
  for (int i = -4; i <= 4; ++i) {
    // Fetched, since filtering would mix the two halves of the packed depth.
    ivec2 at = clamp(ivec2((v_Uv + float(i) * step) * vec2(size)), ivec2(0), size - 1);
    vec4 stored = texelFetch(_AOBlurSource, at, 0);
    // A Gaussian of two steps, and nothing from a surface more than a few per cent nearer or farther.
    float difference = (unpackDepth(stored.gb) - depth) / (0.03 * depth);
    float weight = exp(-float(i * i) / 8.0 - difference * difference);
    occlusion += stored.r * weight;
    total += weight;
  }
  o_Color = vec4(occlusion / total, centre.gba);
}
