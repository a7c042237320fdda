@shader "HairSim/StrandResolve"
// Pass 0 lays the strands over the scene: the nearest strand of each pixel over the mean of those behind it, whose
// cover grows with their number. Pass 1 writes the nearest strand's depth into the G pass's depth where it is
// nearer, so that screen-space passes see the hair.
@cull off
@depthTest always
@depthWrite off
#include "include/fullscreen.glsl"

@fragment
uniform sampler2D _CustomTColorTexture0;
uniform sampler2D _CustomTColorTexture1;
uniform sampler2D _CustomTDepthTexture;

@pass Compose
@blend one oneMinusSrcAlpha

@fragment
void main() {
  ivec2 at = ivec2(gl_FragCoord.xy);
  vec4 front = texelFetch(_CustomTColorTexture0, at, 0);
  vec4 behind = texelFetch(_CustomTColorTexture1, at, 0);
  // The layer holds half floats, so the sum does not saturate; the mean of a very faint one is mostly rounding.
  vec3 behindColor = behind.a > 1e-3 ? behind.rgb / behind.a : front.rgb;
  float behindCover = 1.0 - exp(-behind.a);
  float cover = front.a + (1.0 - front.a) * behindCover;
  if (cover < 1e-4)
    discard;
  o_Color = vec4(front.rgb * front.a + (1.0 - front.a) * behindColor * behindCover, cover);
}

@pass Depth
@blend one one
@blendOp min

@fragment
void main() {
  ivec2 at = ivec2(gl_FragCoord.xy);
  if (texelFetch(_CustomTColorTexture0, at, 0).a < 0.1)
    discard;
  o_Color = vec4(texelFetch(_CustomTDepthTexture, at, 0).r);
}
