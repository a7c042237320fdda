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
// Tenths of a metre of depth beyond which a neighbour counts as another surface.
uniform float _DepthCorrection;
uniform float _JitterRadius, _JitterUVScaleX, _JitterUVScaleY;
uniform float _BlendValue;
uniform mat4 _CustomGPassP;

vec3 decode(vec3 stored) {
  return 2.0 * stored * stored;
}

// What one kernel makes of `source` here, in the form the images store; `centre` is the source's own pixel, skin.
vec3 blurred(sampler2D source, vec4 centre, vec4 kernel[17], float distance, float depth, float shift) {
  vec2 direction = vec2(_BlurDirectionX, _BlurDirectionY);
  // Millimetres on the skin, as a share of the screen at this depth.
  vec2 reach = direction * 0.001 * distance * 0.5 * vec2(_CustomGPassP[0][0], _CustomGPassP[1][1]) / depth;
  vec3 own = decode(centre.rgb);
  vec3 sum = vec3(0.0);
  ivec2 size = textureSize(source, 0);
  for (int i = 0; i < 17; ++i) {
    vec2 at = v_Uv + (kernel[i].w + shift) * reach;
    // Fetched: filtering would mix skin with what is none.
    vec4 stored = texelFetch(source, clamp(ivec2(at * vec2(size)), ivec2(0), size - 1), 0);
    float apart = abs(eyeDepth(windowDepthAt(at)) - depth) / max(0.1 * _DepthCorrection, 1e-4);
    // Neither another surface nor what is no skin lends its light: the pixel's own stands in.
    float other = max(clamp(apart, 0.0, 1.0), 1.0 - stored.a);
    sum += kernel[i].rgb * mix(decode(stored.rgb), own, other);
  }
  return sqrt(0.5 * sum);
}

// A shift of up to half a tap, different from pixel to pixel, turns the kernel's steps into fine noise.
float jitterShift() {
  return (texture(_JitterTexture, v_Uv * vec2(_JitterUVScaleX, _JitterUVScaleY)).x - 0.5) * _JitterRadius / 16.0;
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
  float shift = jitterShift();
  o_Color = vec4(blurred(_SourceTexture, centre, _GaussianKernel, _Distance, depth, shift), centre.a);
  o_Narrow = vec4(blurred(_SourceTexture, centre, _GaussianKernelNarrow, _DistanceNarrow, depth, shift), centre.a);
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
  float shift = jitterShift();
  vec3 wideBlurred = blurred(_SourceTexture, wide, _GaussianKernel, _Distance, depth, shift);
  vec3 narrowBlurred = blurred(_SourceTextureNarrow, narrow, _GaussianKernelNarrow, _DistanceNarrow, depth, shift);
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
