@shader "vaneth/Global/ShaderCustomScreenVolumeLightFarCorrectionGenerator"
// Cuts the far distance at the scene: a ray leaves the light where it meets a surface that stands inside the shape.
@tag CustomRelpacementTagVolumeLight Volume
@cull front
@depthTest always
@depthWrite off
@default _CustomGPassScreenDepth white
#include "volume/volume_shape.glsl"

@vertex
void main() {
  passVolumeShape();
}

@fragment
uniform sampler2D _CustomScreenVolumeLightFar;
uniform sampler2D _CustomGPassScreenDepth;
uniform vec4 _CustomGPassZBufferParams;
layout(location = 0) out vec4 o_Distance;

void main() {
  vec2 uv = gl_FragCoord.xy * u_TargetSize.zw;
  float far = texelFetch(_CustomScreenVolumeLightFar, ivec2(gl_FragCoord.xy), 0).r;
  float depth = textureLod(_CustomGPassScreenDepth, uv, 0.0).r;
  float scene = depth >= 1.0 ? far : 1.0 / (depth * _CustomGPassZBufferParams.z + _CustomGPassZBufferParams.w);
  o_Distance = vec4(min(far, scene));
}
