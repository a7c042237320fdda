@shader "Corvanta/DefaultTransparent"
@queue transparent
@tag CustomRelpacementTagCastShadow Clip
@tag CustomRelpacementTagReceiveShadow Transparent
@tag CustomRelpacementTaOITEarlyDepth Transparent
@tag CustomRelpacementTaOITBlendColors Transparent
@cull off
@depthWrite off
@blend srcAlpha oneMinusSrcAlpha one oneMinusSrcAlpha
#define SURFACE_TRANSPARENT
#define SURFACE_PIXEL_AMBIENT
#include "lighting/standard_material.glsl"
#include "oit/append.glsl"

@fragment
void main() {
  writeSurface(standardSurface());
  o_Color = submitTransparent(o_Color);
}
