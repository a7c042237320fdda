@shader "Corvanta/Avatar/ECAvatarHairTransparentOIT"
// Blended in the order of depth at every pixel. The name's ending has the hair registered with the transparency manager.
@queue transparent
@tag CustomRelpacementTagCastShadow Clip
@tag CustomRelpacementTagReceiveShadow Distance
@tag CustomRelpacementTaOITEarlyDepth Transparent
@tag CustomRelpacementTaOITBlendColors Transparent
@cull off
@depthWrite off
@blend srcAlpha oneMinusSrcAlpha one oneMinusSrcAlpha
#include "avatar/hair.glsl"
#include "oit/append.glsl"

@fragment
void main() {
  writeSurface(hairSurface());
  o_Color = submitTransparent(o_Color);
}
