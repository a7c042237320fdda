@shader "vaneth/Global/ShaderCustomSSSRuntimeGenerator"
// Spreads the diffuse light of the skin as light under the skin does, one axis at a time, with a kernel of 17 weights
// per colour. Images hold the root of half the light, as the skin writes it, and in alpha whether a pixel is skin.
// Pass 0 empties a target, pass 1 blurs along a direction, pass 2 blends the wide and the narrow blur. Against the
// depth of the skin's render, passes 1 and 2 shade only the pixels that it drew.
@cull off
@depthTest always
@depthWrite off
#define FULLSCREEN_AT_FAR_PLANE
#include "include/fullscreen.glsl"
#include "screen/g_pass_inputs.glsl"

@pass Prepare
@fragment
void main() {
  o_Color = vec4(0.0);
}

@pass Blur
@depthTest greater
@fragment
uniform sampler2D _SourceTexture;
uniform sampler2D _JitterTexture;
uniform vec4 _GaussianKernel[17];
uniform float _StepX, _StepY, _BlurDirectionX, _BlurDirectionY;
// The kernel's half-width in millimetres.
uniform float _Distance;
// Tenths of a metre of depth beyond which a neighbour counts as another surface.
uniform float _DepthCorrection;
uniform float _JitterRadius, _JitterUVScaleX, _JitterUVScaleY;
uniform mat4 _CustomGPassP;

vec3 decode(vec3 stored) {
  return 2.0 * stored * stored;
}

void main() {
  vec4 centre = texelFetch(_SourceTexture, ivec2(gl_FragCoord.xy), 0);
  if (centre.a == 0.0) {
    o_Color = centre;
    return;
  }
  float depth = eyeDepth(windowDepthAt(v_Uv));
  vec2 direction = vec2(_BlurDirectionX, _BlurDirectionY);
  // Millimetres on the skin, as a share of the screen at this depth.
  vec2 reach = direction * 0.001 * _Distance * 0.5 * vec2(_CustomGPassP[0][0], _CustomGPassP[1][1]) / depth;
  // A shift of up to half a tap, different from pixel to pixel, turns the kernel's steps into fine noise.
  float shift = (texture(_JitterTexture, v_Uv * vec2(_JitterUVScaleX, _JitterUVScaleY)).x - 0.5) * _JitterRadius / 16.0;
  vec3 own = decode(centre.rgb);
  vec3 sum = vec3(0.0);
  ivec2 size = textureSize(_SourceTexture, 0);
  for (int i = 0; i < 17; ++i) {
    vec2 at = v_Uv + (_GaussianKernel[i].w + shift) * reach;
    // Fetched: filtering would mix skin with what is none.
    vec4 stored = texelFetch(_SourceTexture, clamp(ivec2(at * vec2(size)), ivec2(0), size - 1), 0);
    float apart = abs(eyeDepth(windowDepthAt(at)) - depth) / max(0.1 * _DepthCorrection, 1e-4);
    // Neither another surface nor what is no skin lends its light: the pixel's own stands in.
    float other = max(clamp(apart, 0.0, 1.0), 1.0 - stored.a);
    sum += _GaussianKernel[i].rgb * mix(decode(stored.rgb), own, other);
  }
  o_Color = vec4(sqrt(0.5 * sum), centre.a);
}

@pass Blend
@depthTest greater
@fragment
uniform sampler2D _SourceTextureWide, _SourceTextureNarrow;
uniform float _BlendValue;

void main() {
  vec4 wide = texelFetch(_SourceTextureWide, ivec2(gl_FragCoord.xy), 0);
  vec4 narrow = texelFetch(_SourceTextureNarrow, ivec2(gl_FragCoord.xy), 0);
  o_Color = vec4(mix(narrow.rgb, wide.rgb, _BlendValue), wide.a);
}
