@shader "vaneth/Global/ShaderCustomScreenVolumeLightFarGenerator"
// The distance at which each pixel's ray leaves the volume-light shapes: the farthest back face, over a depth that
// starts at 0.
@tag CustomRelpacementTagVolumeLight Volume
@cull front
@depthTest greaterEqual
#include "volume/volume_shape.glsl"

@vertex
void main() {
  passVolumeShape();
}

@fragment
layout(location = 0) out vec4 o_Distance;

void main() {
  o_Distance = vec4(v_ViewDistance);
}
