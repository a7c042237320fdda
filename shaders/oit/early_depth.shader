@shader "ZIZ/Base/OIT/EarlyDepth"
// Lays down the depth of the fully covering texels, so that what they hide never enters the lists.
@tag CustomRelpacementTaOITEarlyDepth Transparent
@cull off
@colorMask none
#include "lighting/coverage.glsl"
#include "lighting/mesh_vertex.glsl"

@vertex
void main() {
  gl_Position = clipPosition(meshVertex());
  passUv();
}

@fragment
void main() {
  if (coverage() < 0.99) discard;
}
