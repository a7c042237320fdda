@shader "Corvanta/Avatar/ECAvatarHairTwice"
// The solid core of the cards first, with depth; then their soft edges, blended over it and over what lies behind.
@queue transparent-10
@tag CustomRelpacementTagGPass Clip
@tag CustomRelpacementTagMirrorReflection Transparent
@tag CustomRelpacementTagCastShadow Clip
@tag CustomRelpacementTagReceiveShadow Distance
@cull off
#include "avatar/hair.glsl"

@fragment
const float SOLID = 0.85;

void main() {
  Surface surface = hairSurface();
  surface.alpha = min(surface.alpha / SOLID, 1.0);
#ifdef PASS_Core
  if (surface.alpha < 1.0) discard;
#endif
  writeSurface(surface);
}

@pass Core

@pass Edges
@depthTest less
@depthWrite off
@blend srcAlpha oneMinusSrcAlpha one oneMinusSrcAlpha
