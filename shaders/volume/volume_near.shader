@shader "vaneth/Global/ShaderCustomScreenVolumeLightNearGenerator"
// The distance at which each pixel's ray enters a volume-light shape: the nearest front face.
@tag CustomRelpacementTagVolumeLight Volume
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
