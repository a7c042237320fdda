@shader "vaneth/Global/ShaderCustomSSSRuntimeGenerator"
// Spreads the diffuse light of the skin as light under the skin does, one axis at a time, with a wide and a narrow
// kernel of 17 weights per colour. Images hold the root of half the light, as the skin writes it, and in alpha whether
// a pixel is skin. Pass 0 empties a target, pass 1 blurs across with both kernels into two targets, pass 2 blurs each
// of those down with its kernel and blends the two. Against the depth of the skin's render, passes 1 and 2 shade only
// the pixels that it drew. Pass 3 gives that render the depth of what the view shows, so that the depth test leaves
// out the skin behind it before it is shaded; pass 4 puts the far plane back wherever the render drew no skin.
@cull off
@depthTest always
@depthWrite off
#define FULLSCREEN_AT_FAR_PLANE
#include "include/fullscreen.glsl"
#include "screen/g_pass_inputs.glsl"
#include "screen/scattering_seen.glsl"

@fragment
uniform sampler2D _SourceTexture, _SourceTextureNarrow;
uniform sampler2D _JitterTexture;
uniform vec4 _GaussianKernel[17], _GaussianKernelNarrow[17];
uniform float _StepX, _StepY, _BlurDirectionX, _BlurDirectionY;
// Each kernel's half-width in millimetres.
uniform float _Distance, _DistanceNarrow;
// The share of a neighbour's distance by which its depth may leave the plane of the pixel's skin.
uniform float _DepthCorrection;
uniform float _JitterRadius, _JitterUVScaleX, _JitterUVScaleY;
uniform float _BlendValue;
uniform mat4 _CustomGPassP;

// Off the plane of a pixel's skin by this much more, in metres, a neighbour is still the same skin: the bend of a
// chin or a nose over the kernel's reach, and the rounding of depth.
const float SAME_SKIN_SLACK = 0.003;

vec3 decode(vec3 stored) {
  return 2.0 * stored * stored;
}

// How a pixel's blur is laid out: the axis of the first pass, turned from pixel to pixel within a quarter turn (the
// second blurs across it, so that the two together take the cross to every angle), and a shift of the taps.
struct Layout {
  vec2 axis;
  float shift;
};

// A direction in the first quadrant, made from two uniform numbers a and b, as a number spread evenly over [0, 1]:
// b / a is below t with a chance of t / 2, and a / b likewise.
float evenShare(vec2 direction) {
  return direction.y <= direction.x ? 0.5 * direction.y / max(direction.x, 1e-6) : 1.0 - 0.5 * direction.x / direction.y;
}

Layout layoutHere() {
  vec2 at = v_Uv * vec2(_JitterUVScaleX, _JitterUVScaleY);
  vec2 axis = texture(_JitterTexture, at).xy;
  // Another texel of the tile, half of it away, for a shift that does not follow the turn. Up to half a tap interval
  // each way, so that a sharp edge under the kernel becomes a ramp with fine noise rather than a step at every tap.
  float share = evenShare(texture(_JitterTexture, at + vec2(0.5, 0.25)).xy);
  Layout result;
  result.axis = _BlurDirectionX * axis + _BlurDirectionY * vec2(-axis.y, axis.x);
  result.shift = (share - 0.5) * _JitterRadius * 0.125;
  return result;
}

// The depth of the pixel's skin as a plane: the change of eye depth per pixel along x and y, each from the nearer of
// the two neighbours, so that an edge on one side does not tilt it.
vec2 depthSlope(float depth) {
  vec2 left = vec2(eyeDepth(windowDepthAt(v_Uv - vec2(_StepX, 0.0))), eyeDepth(windowDepthAt(v_Uv - vec2(0.0, _StepY))));
  vec2 right = vec2(eyeDepth(windowDepthAt(v_Uv + vec2(_StepX, 0.0))), eyeDepth(windowDepthAt(v_Uv + vec2(0.0, _StepY))));
  vec2 before = depth - left, after = right - depth;
  return mix(before, after, step(abs(after), abs(before)));
}

// What one kernel makes of `source` here, in the form the images store; `centre` is the source's own pixel, skin.
vec3 blurred(sampler2D source, vec4 centre, vec4 kernel[17], float distance, float depth, vec2 slope, Layout taps) {
  // Millimetres on the skin, as a share of the screen at this depth.
  vec2 reach = taps.axis * 0.001 * distance * 0.5 * vec2(_CustomGPassP[0][0], _CustomGPassP[1][1]) / depth;
  vec3 own = decode(centre.rgb);
  vec3 sum = vec3(0.0);
  ivec2 size = textureSize(source, 0);
  for (int i = 0; i < 17; ++i) {
    float offset = kernel[i].w + taps.shift;
    // Fetched: filtering would mix skin with what is none.
    ivec2 texel = clamp(ivec2((v_Uv + offset * reach) * vec2(size)), ivec2(0), size - 1);
    vec4 stored = texelFetch(source, texel, 0);
    vec2 at = (vec2(texel) + 0.5) / vec2(size);
    float expected = depth + dot(slope, vec2(texel) + 0.5 - gl_FragCoord.xy);
    float slack = SAME_SKIN_SLACK + _DepthCorrection * 0.001 * distance * abs(offset);
    float apart = abs(eyeDepth(windowDepthAt(at)) - expected) / slack;
    // Neither another surface nor what is no skin lends its light: the pixel's own stands in.
    float other = max(smoothstep(0.5, 1.0, apart), 1.0 - stored.a);
    sum += kernel[i].rgb * mix(decode(stored.rgb), own, other);
  }
  return sqrt(0.5 * sum);
}

@pass Prepare
@fragment
void main() {
  o_Color = vec4(0.0);
}

@pass Blur
@depthTest greater
@fragment
layout(location = 1) out vec4 o_Narrow;

void main() {
  vec4 centre = texelFetch(_SourceTexture, ivec2(gl_FragCoord.xy), 0);
  if (centre.a == 0.0) {
    o_Color = centre;
    o_Narrow = centre;
    return;
  }
  float depth = eyeDepth(windowDepthAt(v_Uv));
  vec2 slope = depthSlope(depth);
  Layout taps = layoutHere();
  o_Color = vec4(blurred(_SourceTexture, centre, _GaussianKernel, _Distance, depth, slope, taps), centre.a);
  o_Narrow = vec4(blurred(_SourceTexture, centre, _GaussianKernelNarrow, _DistanceNarrow, depth, slope, taps), centre.a);
}

@pass BlurBlend
@depthTest greater
@fragment
void main() {
  vec4 wide = texelFetch(_SourceTexture, ivec2(gl_FragCoord.xy), 0);
  vec4 narrow = texelFetch(_SourceTextureNarrow, ivec2(gl_FragCoord.xy), 0);
  if (wide.a == 0.0) {
    o_Color = wide;
    return;
  }
  float depth = eyeDepth(windowDepthAt(v_Uv));
  vec2 slope = depthSlope(depth);
  Layout taps = layoutHere();
  vec3 wideBlurred = blurred(_SourceTexture, wide, _GaussianKernel, _Distance, depth, slope, taps);
  vec3 narrowBlurred = blurred(_SourceTextureNarrow, narrow, _GaussianKernelNarrow, _DistanceNarrow, depth, slope, taps);
  o_Color = vec4(mix(narrowBlurred, wideBlurred, _BlendValue), wide.a);
}

@pass Seen
@depthTest always
@depthWrite on
@colorMask none
@fragment
// The depth of what the G pass saw, as far beyond it as the skin's render still counts a surface as seen.
void main() {
  float seen = windowDepthAt(v_Uv);
  vec4 z = _CustomGPassZBufferParams;
  gl_FragDepth = seen >= 1.0 ? 1.0 : clamp((1.0 / (eyeDepth(seen) + SCATTERING_SEEN_TOLERANCE) - z.w) / z.z, 0.0, 1.0);
  o_Color = vec4(0.0);
}

@pass Unseen
@depthTest always
@depthWrite on
@colorMask none
@fragment
void main() {
  if (texelFetch(_SourceTexture, ivec2(gl_FragCoord.xy), 0).a > 0.0) discard;
  o_Color = vec4(0.0);
}
