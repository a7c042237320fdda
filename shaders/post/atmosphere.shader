@shader "ZIZ/PostProcess/Atmosphere"
// An outer glow around whatever has alpha: its silhouette is shrunk, blurred, tinted and shown where the scene is clear.
@cull off
@depthTest always
@depthWrite off
#include "include/fullscreen.glsl"

@fragment
uniform sampler2D _SourceTex;
uniform vec4 _SourceTex_TexelSize;

vec4 cornerMean(vec2 reach) {
  return 0.25 * (textureLod(_SourceTex, v_Uv + reach, 0.0) + textureLod(_SourceTex, v_Uv - reach, 0.0) +
                 textureLod(_SourceTex, v_Uv + vec2(reach.x, -reach.y), 0.0) +
                 textureLod(_SourceTex, v_Uv + vec2(-reach.x, reach.y), 0.0));
}

@pass DownSample
@fragment
void main() { o_Color = cornerMean(0.25 * u_TargetSize.zw); }

@pass UpSample
@fragment
void main() { o_Color = cornerMean(0.5 * _SourceTex_TexelSize.xy); }

@pass Blur
@fragment
uniform float _BlurStepX, _BlurStepY;
uniform bool _IsFirstBlurStep, _IsFinalBlurStep;
uniform vec4 _GlowColor;

void main() {
  // The first step is short, to fill the gaps that the long ones leave between their taps.
  vec2 reach = vec2(_BlurStepX, _BlurStepY) * (_IsFirstBlurStep ? 0.2 : 0.5);
  float silhouette = mix(cornerMean(reach).a, cornerMean(0.4 * reach).a, 0.5);
  o_Color = _IsFinalBlurStep ? vec4(_GlowColor.rgb, 1.0) * (_GlowColor.a * min(2.0 * silhouette, 1.0)) : vec4(silhouette);
}

@pass Compose
@fragment
uniform sampler2D _OuterGlowTex;

void main() {
  vec4 scene = textureLod(_SourceTex, v_Uv, 0.0);
  vec4 glow = textureLod(_OuterGlowTex, v_Uv, 0.0) * (1.0 - scene.a);
  o_Color = vec4(scene.rgb * (1.0 - glow.a), scene.a) + glow;
}
