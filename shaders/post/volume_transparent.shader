@shader "vaneth/Global/ShaderCustomPostProcessVolumeTransparent"
// Lays the volume shapes over the scene. The shapes were drawn alone over the camera's clear "_ClearColor", with their
// colour premultiplied and what they let through multiplied into alpha.
@cull off
@depthTest always
@depthWrite off
@property _ClearColor 0 0 0 1
#include "include/fullscreen.glsl"

@pass KeepAside
@fragment
uniform sampler2D _SourceTex0;
uniform vec4 _ClearColor;

// The shapes' own colour and what they let through, without the clear.
void main() {
  vec4 drawn = texelFetch(_SourceTex0, ivec2(v_Uv * vec2(textureSize(_SourceTex0, 0))), 0);
  float through = _ClearColor.a > 0.0 ? clamp(drawn.a / _ClearColor.a, 0.0, 1.0) : 1.0;
  o_Color = vec4(max(drawn.rgb - _ClearColor.rgb * through, 0.0), through);
}

@pass LayOver
@blend one srcAlpha
@fragment
uniform sampler2D _SourceTex1;

void main() {
  o_Color = texelFetch(_SourceTex1, ivec2(v_Uv * vec2(textureSize(_SourceTex1, 0))), 0);
}
