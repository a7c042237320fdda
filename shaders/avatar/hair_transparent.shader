@shader "Corvanta/Avatar/ECAvatarHairTransparent"
// Wisps and outer layers, blended in the order of their triangles.
@queue transparent
@tag CustomRelpacementTagMirrorReflection Transparent
@tag CustomRelpacementTagCastShadow Clip
@tag CustomRelpacementTagReceiveShadow Distance
@cull off
@depthWrite off
@blend srcAlpha oneMinusSrcAlpha one oneMinusSrcAlpha
#include "avatar/hair.glsl"

@fragment
void main() {
  writeSurface(hairSurface());
}
