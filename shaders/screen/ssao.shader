@shader "vaneth/Global/SSAOGenerator"
// Ambient occlusion in red from a hemisphere of samples around each pixel's normal, turned by a 4 x 4 tile of
// directions and shared out among the pixels of each 2 x 2 block; pass 1 averages each 4 x 4 tile away again, among
// pixels at the same depth. Both images are first
// cleared to what a pixel where nothing was drawn holds (no occlusion, at the far plane), and both passes leave those
// pixels, which the software driver then skips.
@cull off
@depthTest always
@depthWrite off
#include "include/fullscreen.glsl"
#include "screen/g_pass_inputs.glsl"

@pass Occlusion
@fragment
uniform float _Radius;
uniform float _SampleNumber;
uniform sampler2D _NoiseTexture;
uniform float _NoiseUVScaleX, _NoiseUVScaleY;
// x, y, z of each sample, z >= 0.
uniform vec3 _SampleArray[64];
uniform mat4 _ProjectMatrix;

vec4 projectionInfo() {
  mat4 p = _ProjectMatrix;
  return vec4(-2.0 / p[0][0], -2.0 / p[1][1], (1.0 - p[0][2]) / p[0][0], (1.0 + p[1][2]) / p[1][1]);
}

void main() {
  if (nothingDrawnAt(v_Uv)) discard;
  vec4 info = projectionInfo();
  vec3 position = viewPositionAt(v_Uv, info);
  vec3 normal = viewNormalAt(v_Uv);
  vec3 turn = texture(_NoiseTexture, v_Uv * vec2(_NoiseUVScaleX, _NoiseUVScaleY)).xyz * 2.0 - 1.0;
  vec3 tangent = normalize(turn - normal * dot(turn, normal));
  mat3 toView = mat3(tangent, cross(normal, tangent), normal);
  int count = min(int(_SampleNumber), 64);
  // A sample's clip position is the pixel's plus the projected axes of its frame weighted by the sample's coordinates,
  // which spares a product with each matrix per sample.
  vec4 clipPosition = _ProjectMatrix * vec4(position, 1.0);
  mat3x4 clipAxes = mat3x4(_ProjectMatrix * vec4(toView[0], 0.0), _ProjectMatrix * vec4(toView[1], 0.0),
                           _ProjectMatrix * vec4(toView[2], 0.0));
  vec3 depthAxis = vec3(toView[0].z, toView[1].z, toView[2].z);
  // Each pixel of a 2 x 2 block takes every fourth sample, from its own start: the blur's 4 x 4 tile then holds every
  // sample of the kernel four times, each under four of the tile's turns, wherever the tile lies.
  int first = count >= 8 ? (int(gl_FragCoord.x) & 1) + 2 * (int(gl_FragCoord.y) & 1) : 0;
  int stride = count >= 8 ? 4 : 1;
  float occluded = 0.0;
  float taken = 0.0;
  for (int i = first; i < count; i += stride) {
    taken += 1.0;
    // More samples near the pixel than far from it.
    float share = float(i + 1) / float(count);
    vec3 offset = _SampleArray[i] * (_Radius * mix(0.1, 1.0, share * share));
    float pointDepth = position.z + dot(depthAxis, offset);
    vec4 clip = clipPosition + clipAxes * offset;
    vec2 uv = clip.xy / clip.w * 0.5 + 0.5;
    if (uv != clamp(uv, 0.0, 1.0)) continue;
    float surface = -eyeDepth(windowDepthAt(uv));
    // Only what lies in front of the sample and within the radius of the pixel hides it.
    float near = smoothstep(0.0, 1.0, _Radius / max(abs(position.z - surface), 1e-4));
    occluded += step(pointDepth + 0.02 * _Radius, surface) * near;
  }
  o_Color = vec4(taken > 0.0 ? occluded / taken : 0.0, packDepth(-position.z), 1.0);
}

@pass Blur
@fragment
uniform sampler2D _BlurSource;
uniform float _BlurStepX, _BlurStepY;

void main() {
  // Where nothing was drawn every neighbour at the same depth holds none, and others count for nothing.
  if (nothingDrawnAt(v_Uv)) discard;
  vec4 centre = textureLod(_BlurSource, v_Uv, 0.0);
  float depth = unpackDepth(centre.gb);
  ivec2 size = textureSize(_BlurSource, 0);
  float occlusion = 0.0;
  float total = 0.0;
  for (int i = 0; i < 16; ++i) {
    vec2 offset = vec2(float(i & 3) - 1.5, float(i >> 2) - 1.5) * vec2(_BlurStepX, _BlurStepY);
    ivec2 at = clamp(ivec2((v_Uv + offset) * vec2(size)), ivec2(0), size - 1);
    vec4 stored = texelFetch(_BlurSource, at, 0);
    float weight = step(abs(unpackDepth(stored.gb) - depth), 0.03 * depth) + 1e-4;
    occlusion += stored.r * weight;
    total += weight;
  }
  o_Color = vec4(occlusion / total, centre.gba);
}
